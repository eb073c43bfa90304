// Sun glint of a wind-roughened sea: the Fresnel reflectance of a facet, the
// glint BRDF of one geometry and the glint albedo.
#pragma once

namespace dov {

// Unpolarized Fresnel reflectance of a surface of complex index n + i k for
// light incident at angle chi (given by its cosine and sine): the mean of the
// perpendicular and parallel reflectances.
float fresnel(float n, float k, float cos_chi, float sin_chi);

// Glint BRDF of facets of index n + i k under a wind of `wind_speed` m/s at
// `wind_azimuth` degrees from the sun's azimuth, for incident zenith ts,
// outgoing zenith tv and relative azimuth phi (degrees): the Fresnel
// reflectance times the probability of the specular facet slope (Cox and Munk
// with the Gram-Charlier correction).
float sunglint(float wind_speed, float n, float k, float wind_azimuth, float ts, float tv,
               float phi);

// Spherical albedo of the glint: the Fresnel reflectance averaged over the sun
// cosines and the facet tilts and azimuths by composite Simpson rules, weighted
// by the slope probability.
float glitalbe(float wind_speed, float n, float k, float wind_azimuth);

}  // namespace dov

// Wave-facet statistics of a wind-roughened water surface.
#pragma once

namespace dov {

struct FacetSlope {
  float probability = 0;  // slope probability density with the Gram-Charlier correction
  float tan_beta = 0;     // tangent of the facet tilt
};

// Probability of the facet slope that reflects incident zenith ts into
// outgoing zenith tv at relative azimuth phi, for a wind of `wind_speed` m/s
// blowing at `wind_azimuth` from the sun's azimuth (all angles in degrees).
// Anisotropic Gaussian slope widths (Cox and Munk) with the Gram-Charlier
// skewness and peakedness terms; 32-bit arithmetic.
FacetSlope facet_slope(float wind_speed, float wind_azimuth, float ts, float tv, float phi);

}  // namespace dov

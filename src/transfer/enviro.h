// Environment functions of a circular target: the share of the diffusely
// transmitted signal that comes from within the target, for the molecular
// and the aerosol atmosphere and their mixture.
#pragma once

namespace dov {

struct EnviroResult {
  float env_frac_ray;  // molecular atmosphere
  float env_frac_aer;  // aerosol atmosphere
  float env_fraction;  // the two weighted by their diffuse transmittances
};

// enviro: target_radius in km, sensor_height above the target in km (1000 for
// a satellite, 0 on the ground), mu_v the view cosine, dif_ray and dif_aer the
// upward diffuse transmittances of the two atmospheres. Nadir functions of the
// radius from two-exponential fits (fixed ones from 60 km up, coefficients
// interpolated in altitude below, the 0.5 km row under 0.5 km), corrected for
// the view angle through ln(mu_v). The mixture is 1 when dif_ray + dif_aer is
// at most 0.001.
EnviroResult enviro(float dif_ray, float dif_aer, float target_radius, float sensor_height,
                    float mu_v);

}  // namespace dov

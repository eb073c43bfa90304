// Wave-facet statistics of a wind-roughened water surface.
#pragma once

namespace dov {

// The facet slope distribution of a wind of `wind_speed` m/s blowing at
// `wind_azimuth` degrees from the sun's azimuth: Cox and Munk's anisotropic
// Gaussian widths and the skewness coefficients of its Gram-Charlier series.
struct WindSlopes {
  float cos_azw = 0, sin_azw = 0;  // of the wind azimuth
  float sigma_c = 0;               // rms slope across the wind
  float sigma_u = 0;               // rms slope along the wind
  float c21 = 0, c03 = 0;          // skewness coefficients
};

WindSlopes wind_slopes(float wind_speed, float wind_azimuth);

// A facet slope (zx, zy) turned into the wind frame and scaled by the widths
// (xe across, xn along the wind), and the Gram-Charlier factor `coef` that
// corrects the Gaussian density there for skewness and peakedness.
struct WindFrameSlope {
  float xe = 0, xn = 0;
  float coef = 0;
};

WindFrameSlope gram_charlier(const WindSlopes& wind, float zx, float zy);

struct FacetSlope {
  float probability = 0;  // slope probability density with the Gram-Charlier correction
  float tan_beta = 0;     // tangent of the facet tilt
};

// Probability of the facet slope that reflects incident zenith ts into
// outgoing zenith tv at relative azimuth phi, for a wind of `wind_speed` m/s
// blowing at `wind_azimuth` from the sun's azimuth (all angles in degrees).
// 32-bit arithmetic.
FacetSlope facet_slope(float wind_speed, float wind_azimuth, float ts, float tv, float phi);

}  // namespace dov

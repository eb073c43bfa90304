#include "surface/glint.h"

#include <cmath>

#include "util/constants.h"

namespace dov {

FacetSlope facet_slope(float wind_speed, float wind_azimuth, float ts, float tv, float phi) {
  const float cos_azw = std::cos(wind_azimuth * deg_to_rad),
              sin_azw = std::sin(wind_azimuth * deg_to_rad);
  const float cos_ts = std::cos(ts * deg_to_rad), sin_ts = std::sin(ts * deg_to_rad);
  const float cos_tv = std::cos(tv * deg_to_rad), sin_tv = std::sin(tv * deg_to_rad);
  const float cos_phi = std::cos(phi * deg_to_rad), sin_phi = std::sin(phi * deg_to_rad);

  const float zx = -sin_tv * sin_phi / (cos_ts + cos_tv);
  const float zy = (sin_ts + sin_tv * cos_phi) / (cos_ts + cos_tv);
  FacetSlope s;
  s.tan_beta = std::sqrt(zx * zx + zy * zy);

  const float sigma_c = std::sqrt(0.003f + 0.00192f * wind_speed);  // across the wind
  const float sigma_u = std::sqrt(0.00316f * wind_speed);           // along the wind
  const float xe = (cos_azw * zx + sin_azw * zy) / sigma_c;
  const float xn = (cos_azw * zy - sin_azw * zx) / sigma_u;
  const float xe2 = xe * xe, xn2 = xn * xn;

  const float c21 = 0.01f - 0.0086f * wind_speed;
  const float c03 = 0.04f - 0.033f * wind_speed;
  const float coef = 1.0f - (c21 / 2.0f) * (xe2 - 1.0f) * xn - (c03 / 6.0f) * (xn2 - 3.0f) * xn +
                     0.016666668f * (xe2 * xe2 - 6.0f * xe2 + 3.0f) +
                     0.0095833335f * (xn2 * xn2 - 6.0f * xn2 + 3.0f) +
                     0.03f * (xe2 - 1.0f) * (xn2 - 1.0f);
  s.probability = coef * 0.5f / pi / sigma_u / sigma_c * std::exp(-(xe2 + xn2) / 2.0f);
  return s;
}

}  // namespace dov

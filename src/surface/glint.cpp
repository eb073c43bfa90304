/*
 * Computes the probability density of the water facet slope that mirrors incident light into the
 * view direction. facet_slope derives the slope from the angles, then combines the widths from
 * wind_slopes with the scaled slope and series factor from gram_charlier.
 */
#include "surface/glint.h"

#include <cmath>

#include "util/constants.h"

namespace dov {

WindSlopes wind_slopes(float wind_speed, float wind_azimuth) {
  WindSlopes w;
  w.cos_azw = std::cos(wind_azimuth * deg_to_rad);
  w.sin_azw = std::sin(wind_azimuth * deg_to_rad);
  w.sigma_c = std::sqrt(0.003f + 0.00192f * wind_speed);
  // Needs a wind speed above 0: at 0 this width is 0, and gram_charlier divides by it.
  w.sigma_u = std::sqrt(0.00316f * wind_speed);
  w.c21 = 0.01f - 0.0086f * wind_speed;
  w.c03 = 0.04f - 0.033f * wind_speed;
  return w;
}

WindFrameSlope gram_charlier(const WindSlopes& wind, float zx, float zy) {
  WindFrameSlope g;
  g.xe = (wind.cos_azw * zx + wind.sin_azw * zy) / wind.sigma_c;
  g.xn = (wind.cos_azw * zy - wind.sin_azw * zx) / wind.sigma_u;
  const float xe2 = g.xe * g.xe, xn2 = g.xn * g.xn;
  // Peakedness coefficients C40 / 24, C04 / 24 and C22 / 4.
  g.coef = 1.0f - (wind.c21 / 2.0f) * (xe2 - 1.0f) * g.xn -
           (wind.c03 / 6.0f) * (xn2 - 3.0f) * g.xn +
           0.016666668f * (xe2 * xe2 - 6.0f * xe2 + 3.0f) +
           0.0095833335f * (xn2 * xn2 - 6.0f * xn2 + 3.0f) + 0.03f * (xe2 - 1.0f) * (xn2 - 1.0f);
  return g;
}

FacetSlope facet_slope(float wind_speed, float wind_azimuth, float ts, float tv, float phi) {
  const float cos_ts = std::cos(ts * deg_to_rad), sin_ts = std::sin(ts * deg_to_rad);
  const float cos_tv = std::cos(tv * deg_to_rad), sin_tv = std::sin(tv * deg_to_rad);
  const float cos_phi = std::cos(phi * deg_to_rad), sin_phi = std::sin(phi * deg_to_rad);

  const float zx = -sin_tv * sin_phi / (cos_ts + cos_tv);
  // Equal zeniths at phi = 180 make zx and zy about 0, the level facet of a mirror reflection.
  const float zy = (sin_ts + sin_tv * cos_phi) / (cos_ts + cos_tv);
  FacetSlope s;
  s.tan_beta = std::sqrt(zx * zx + zy * zy);

  const WindSlopes wind = wind_slopes(wind_speed, wind_azimuth);
  const WindFrameSlope g = gram_charlier(wind, zx, zy);
  // Dividing by both widths converts the density from scaled (xe, xn) to unit zx and zy.
  s.probability = g.coef * 0.5f / pi / wind.sigma_u / wind.sigma_c *
                  std::exp(-(g.xe * g.xe + g.xn * g.xn) / 2.0f);
  return s;
}

}  // namespace dov

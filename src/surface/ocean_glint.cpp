#include "surface/ocean_glint.h"

#include <cmath>

#include "surface/glint.h"
#include "util/constants.h"

namespace dov {

namespace {

// Composite Simpson weight of node i of 1..last (last odd): 1 at the ends, 4
// at even and 2 at odd interior nodes; the rule's h / 3 is applied by the
// caller.
float simpson_weight(int i, int last) {
  if (i == 1 || i == last) return 1.0f;
  return i % 2 == 0 ? 4.0f : 2.0f;
}

}  // namespace

float fresnel(float n, float k, float cos_chi, float sin_chi) {
  // u + i v is the complex cosine of refraction times the index,
  // sqrt((n + i k)^2 - sin^2 chi), with |b| in both parts: for an index
  // below 1 past the critical angle (b < 0) this gives no total reflection.
  const float a = n * n - k * k;
  const float b = a - sin_chi * sin_chi;
  const float q = std::sqrt(4.0f * (n * n) * (k * k) + b * b);
  const float u = std::sqrt(0.5f * std::fabs(std::fabs(b) + q));
  const float v = std::sqrt(0.5f * std::fabs(q - std::fabs(b)));
  const float rr =
      ((cos_chi - u) * (cos_chi - u) + v * v) / ((cos_chi + u) * (cos_chi + u) + v * v);
  // Parallel polarization of an absorbing medium: 2 n k cos chi - v above
  // the fraction bar, + v below, so that at normal incidence (u = n, v = k)
  // it equals the perpendicular term ((n - 1)^2 + k^2) / ((n + 1)^2 + k^2).
  const float a_cos = a * cos_chi;
  const float nk_cos = 2.0f * n * k * cos_chi;
  const float rl = ((a_cos - u) * (a_cos - u) + (nk_cos - v) * (nk_cos - v)) /
                   ((a_cos + u) * (a_cos + u) + (nk_cos + v) * (nk_cos + v));
  return (rl + rr) / 2.0f;
}

float sunglint(float wind_speed, float n, float k, float wind_azimuth, float ts, float tv,
               float phi) {
  const float cos_ts = std::cos(ts * deg_to_rad), sin_ts = std::sin(ts * deg_to_rad);
  const float cos_tv = std::cos(tv * deg_to_rad), sin_tv = std::sin(tv * deg_to_rad);
  const float cos_phi = std::cos(phi * deg_to_rad);
  const FacetSlope slope = facet_slope(wind_speed, wind_azimuth, ts, tv, phi);

  // Incidence angle chi on the specular facet: half the angle between the
  // reversed incident and the outgoing direction.
  const float cos_2chi = sin_tv * sin_ts * cos_phi + cos_ts * cos_tv;
  float cos_chi, sin_chi;
  if (cos_2chi > 1.0f) {
    cos_chi = 1.0f;
    sin_chi = 0.0f;
  } else if (cos_2chi < -1.0f) {
    cos_chi = 0.0f;
    sin_chi = 1.0f;
  } else {
    cos_chi = std::sqrt((1.0f + cos_2chi) / 2.0f);
    sin_chi = std::sqrt((1.0f - cos_2chi) / 2.0f);
    if (cos_chi >= 1.0f) cos_chi = 1.0f;
    if (sin_chi > 1.0f) sin_chi = 0.99999988f;  // the float just below 1
  }
  const float r = fresnel(n, k, cos_chi, sin_chi);

  // A facet tilt with tan beta >= 2^64 (the sums of cosines vanish) counts as vertical.
  const float cos_beta = slope.tan_beta >= 1.8446743e19f
                             ? 0.0f
                             : 1.0f / std::sqrt(1.0f + slope.tan_beta * slope.tan_beta);
  const float cos4_beta = cos_beta * cos_beta * cos_beta * cos_beta;
  return pi * r * slope.probability * 0.25f / cos_ts / cos_tv / cos4_beta;
}

float glitalbe(float wind_speed, float n, float k, float wind_azimuth) {
  const WindSlopes wind = wind_slopes(wind_speed, wind_azimuth);
  // Facet tilts up to tan^2 beta = 12.5 times the total slope variance.
  const float cos_beta_min =
      1.0f / std::sqrt(1.0f + (0.003f + 0.00512f * wind_speed) * 50.0f * 0.25f);
  constexpr int sun_nodes = 31;
  constexpr float dmu = 0.033333335f;  // 1 / 30

  float total_a = 0.0f, total_b = 0.0f;
  for (int i = 1; i <= sun_nodes; ++i) {
    const float mu = static_cast<float>(i - 1) * dmu;
    const float theta_s = mu >= 1.0f ? 0.0f : std::acos(mu);
    const float theta_s_deg = theta_s / deg_to_rad;
    const float sin_ts = std::sin(theta_s);
    const float w_sun = simpson_weight(i, sun_nodes);
    // Finer facet grids as the sun nears the horizon, where the glint narrows.
    const int nodes = theta_s_deg < 65.0f   ? 31
                      : theta_s_deg < 75.0f ? 101
                      : theta_s_deg < 81.0f ? 301
                                            : 801;
    const float dphi = pi / static_cast<float>(nodes - 1);
    const float dcb = (1.0f - cos_beta_min) / static_cast<float>(nodes - 1);

    float a = 0.0f, b = 0.0f;
    for (int j = 1; j <= nodes; ++j) {
      const float phi = static_cast<float>(j - 1) * pi / static_cast<float>(nodes - 1);
      const float cos_phi = std::cos(phi), sin_phi = std::sin(phi);
      const float w_phi = simpson_weight(j, nodes);
      for (int m = 1; m <= nodes; ++m) {
        const float cb = cos_beta_min + static_cast<float>(m - 1) * dcb;
        const float sin_beta = std::sqrt(std::fabs(1.0f - cb * cb));
        const float tan_beta = sin_beta / cb;
        float cos_chi = sin_beta * sin_ts * cos_phi + cb * mu;
        float sin_chi;
        if (cos_chi * cos_chi > 1.0f) {
          cos_chi = 1.0f;
          sin_chi = 0.0f;
        } else {
          sin_chi = std::sqrt(1.0f - cos_chi * cos_chi);
          if (cos_chi < 0.0f) continue;  // a facet turned away from the sun
        }
        const float r = fresnel(n, k, cos_chi, sin_chi);
        const WindFrameSlope g = gram_charlier(wind, -cos_phi * tan_beta, -sin_phi * tan_beta);
        const float p = cos_chi * 0.5f * g.coef * std::exp(-(g.xe * g.xe + g.xn * g.xn) / 2.0f) /
                        (cb * cb * cb * cb);
        const float w = w_sun * w_phi * simpson_weight(m, nodes);
        a += p * r * w;
        b += p * w;
      }
    }
    const float scale =
        dphi * 2.0f * dcb * dmu / pi / wind.sigma_c / wind.sigma_u / 3.0f / 3.0f / 3.0f;
    total_a += a * scale;
    total_b += b * scale;
  }
  return total_a / total_b;
}

}  // namespace dov

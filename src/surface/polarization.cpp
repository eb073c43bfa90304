/*
 * Both surface models turn a sun and view geometry into a facet incidence angle, compute a signed
 * polarized reflectance p from the two Fresnel amplitudes there, and hand p to a shared rotation
 * that splits it into Q and U. The direction finder stands apart and needs only a (Q, U) pair.
 */
#include "surface/polarization.h"

#include <algorithm>
#include <cmath>

#include "surface/glint.h"
#include "util/constants.h"

namespace dov {

namespace {

// The geometry both models share: the specular facet's incidence angle and
// the rotation from the scattering plane into the view meridian plane.
struct Specular {
  float cos_ts, cos_tv;
  float alpha;  // facet incidence angle, radians
  float cr;     // cosine of the rotation angle
};

// Near nadir the view azimuth loses its meaning, so the caller supplies the cosine: 0 yields Q =
// -p, 1 yields Q = p, and U is 0 for both.
Specular specular(float ts, float tv, float phi, float nadir_cr) {
  Specular g;
  g.cos_ts = std::cos(ts * deg_to_rad);
  g.cos_tv = std::cos(tv * deg_to_rad);
  const float sin_ts = std::sin(ts * deg_to_rad), sin_tv = std::sin(tv * deg_to_rad);
  const float cos_phi = std::cos(phi * deg_to_rad), sin_phi = std::sin(phi * deg_to_rad);
  const float cos_sca = -g.cos_ts * g.cos_tv - sin_ts * sin_tv * cos_phi;
  const float sca = std::acos(cos_sca);
  // With both zeniths 30 and phi 180, cos_sca is -0.5, the scattering angle 120 degrees and alpha
  // 30.
  g.alpha = (pi - sca) / 2.0f;
  const float sin_sca = std::sqrt(1.0f - cos_sca * cos_sca);
  // Exactly forward or backward scattering defines no scattering plane; the
  // polarized reflectance is then 0 and the rotation does not matter.
  if (tv > 0.5f && sin_sca > 0.0f) {
    float cr = (g.cos_tv * cos_sca + g.cos_ts) / sin_sca / sin_tv;
    // The sign affects only U, since Q depends on the square of cr.
    if (sin_phi >= 0.0f) cr = -cr;
    // Rounding past 1 would make the square root in rotate NaN.
    g.cr = std::clamp(cr, -1.0f, 1.0f);
  } else {
    g.cr = nadir_cr;
  }
  return g;
}

// Double-angle formulas keep Q^2 + U^2 = p^2; cr = 0.5 gives Q = -0.5p and U = -0.866p.
SurfacePolarization rotate(const Specular& g, float p) {
  SurfacePolarization s;
  s.surf_q = (2.0f * g.cr * g.cr - 1.0f) * p;
  s.surf_u = -2.0f * g.cr * std::sqrt(1.0f - g.cr * g.cr) * p;
  return s;
}

}  // namespace

SurfacePolarization polnad(float sun_zenith, float view_zenith, float rel_azimuth,
                           float veg_fraction) {
  const Specular g = specular(sun_zenith, view_zenith, rel_azimuth, 0.0f);
  const float cos_a = std::cos(g.alpha);
  const float alpha_t = std::asin(std::sin(g.alpha) / 1.5f);
  const float cos_at = std::cos(alpha_t);
  const float rs = (1.5f * cos_at - cos_a) / (1.5f * cos_at + cos_a);
  const float rp = (1.5f * cos_a - cos_at) / (1.5f * cos_a + cos_at);
  // At normal incidence rs and rp are both 0.2, so f vanishes.
  const float f = (rs * rs - rp * rp) * 0.5f * 0.25f;
  // Bare soil and vegetation terms, weighted by the vegetation fraction.
  const float p =
      f / g.cos_ts / g.cos_tv * (1.0f - veg_fraction) + f / (g.cos_ts + g.cos_tv) * veg_fraction;
  return rotate(g, p);
}

SurfacePolarization polglit(float sun_zenith, float view_zenith, float rel_azimuth,
                            float wind_speed, float wind_rel_azimuth) {
  const Specular g = specular(sun_zenith, view_zenith, rel_azimuth, 1.0f);
  const float m2 = 1.7689002f;  // 1.33 squared
  const float cos_a = std::cos(g.alpha), sin_a = std::sin(g.alpha);
  // This is the index times the cosine of the refracted angle, by Snell's law; the radicand stays
  // above 0.76.
  const float sq = std::sqrt(m2 - sin_a * sin_a);
  const float r1 = (sq - m2 * cos_a) / (m2 * cos_a + sq);
  const float r2 = (cos_a - sq) / (sq + cos_a);
  const float f = (r1 * r1 - r2 * r2) / 2.0f;
  const FacetSlope slope =
      facet_slope(wind_speed, wind_rel_azimuth, sun_zenith, view_zenith, rel_azimuth);
  const float cos_beta = slope.tan_beta >= 1.8446743e19f
                             ? 0.0f
                             : 1.0f / std::sqrt(1.0f + slope.tan_beta * slope.tan_beta);
  const float cos4_beta = cos_beta * cos_beta * cos_beta * cos_beta;
  const float gfac = slope.probability * pi * 0.25f / g.cos_ts / g.cos_tv / cos4_beta;
  return rotate(g, f * gfac);
}

float dirpopol(float q, float u) {
  // The arctangent gives twice the direction angle, hence half the usual factor.
  constexpr float half_deg = 28.647888f;  // 90 / pi
  // Testing q first keeps the divisions below away from zero; q = u = 0 returns -45.
  if (std::fabs(q) < 1e-5f) return u > 0.0f ? 45.0f : -45.0f;
  if (std::fabs(u) < 1e-5f) return q > 0.0f ? 0.0f : 90.0f;
  if (q > 0.0f) return std::atan(u / q) * half_deg;
  // For negative q the arctangent lands in the wrong quadrant: (-1, -1) gives 22.5 - 90 = -67.5.
  if (u <= 0.0f) return std::atan(u / q) * half_deg - 90.0f;
  return std::atan(u / q) * half_deg + 90.0f;
}

}  // namespace dov

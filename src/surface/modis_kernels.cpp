// The MODIS kernel BRDF: isotropic, Ross-thick volumetric and reciprocal
// Li-sparse geometric kernels, with crown shape ratios b/r = 1 and h/b = 2.
#include <algorithm>
#include <cmath>

#include "surface/analytic_brdf.h"
#include "surface/brdf_table.h"
#include "util/constants.h"

namespace dov {
namespace {

float modis(float p1, float p2, float p3, float mu_s, float mu_v, float phi) {
  const float theta_s = std::acos(mu_s), theta_v = std::acos(mu_v);
  const float sin_s = std::sin(theta_s), cos_s = std::cos(theta_s), tan_s = std::tan(theta_s);
  const float sin_v = std::sin(theta_v), cos_v = std::cos(theta_v), tan_v = std::tan(theta_v);
  const float cos_phi = std::cos(phi);
  const float sin_phi = std::sin(std::fabs(phi));

  // Phase angle; at the exact backscatter point the rounded cosine can come
  // out just above 1.
  const float cos_xi = sin_s * sin_v * cos_phi + cos_s * cos_v;
  const float xi = std::acos(std::clamp(cos_xi, -1.0f, 1.0f));
  // 0.7853982 = pi / 4.
  const float k_vol = ((pi / 2.0f - xi) * cos_xi + std::sin(xi)) / (cos_s + cos_v) - 0.7853982f;

  const float d =
      std::sqrt(std::max(tan_v * tan_v + tan_s * tan_s - 2.0f * tan_s * tan_v * cos_phi, 0.0f));
  const float sec_sum = 1.0f / cos_v + 1.0f / cos_s;
  const float tsv_sin = tan_s * tan_v * sin_phi;
  // h/b = 2: the overlap's half-angle t of the two crown shadows.
  float cos_t = 2.0f * std::sqrt(tsv_sin * tsv_sin + d * d) / sec_sum;
  cos_t = std::clamp(cos_t, -1.0f, 1.0f);
  const float t = std::acos(cos_t);
  const float overlap = (t - std::sqrt(1.0f - cos_t * cos_t) * cos_t) * sec_sum / pi;
  const float k_geo = overlap - sec_sum + (1.0f + cos_xi) * 0.5f / cos_s / cos_v;

  return p1 + p2 * k_vol + p3 * k_geo;
}

}  // namespace

void modisbrdf(float p1, float p2, float p3, const BrdfDirGrid& dir, const BrdfAzGrid& az,
               BrdfTable& table) {
  fill_brdf_table(dir, az, table, [=](float mu_s, float mu_v, float phi) {
    return modis(p1, p2, p3, mu_s, mu_v, phi);
  });
}

// The kernels' white-sky albedos: 0.189184 (Ross-thick), -1.377622 (Li-sparse).
float modisalbe(float p1, float p2, float p3) { return p1 + 0.189184f * p2 - 1.377622f * p3; }

}  // namespace dov

// Roujean's kernel BRDF: an isotropic term, a geometric kernel f1 (shadowing
// by protrusions on a flat ground) and a volume kernel f2 (a turbid medium of
// randomly oriented facets).
#include <algorithm>
#include <cmath>

#include "surface/albedo_quadrature.h"
#include "surface/analytic_brdf.h"
#include "surface/brdf_table.h"
#include "util/constants.h"

namespace dov {
namespace {

float roujean(float k0, float k1, float k2, float mu_s, float mu_v, float phi) {
  const float theta_s = std::acos(mu_s);
  const float theta_v = std::acos(mu_v);
  const float tan_s = std::tan(theta_s), tan_v = std::tan(theta_v);
  const float sin_s = std::sin(theta_s), sin_v = std::sin(theta_v);
  // The arc cosine folds the azimuth into [0, pi]: phi and 2 pi - phi agree.
  const float phi_f = std::acos(std::cos(phi));
  const float cos_phi_f = std::cos(phi_f);
  const float f1 =
      (0.5f * ((pi - phi_f) * cos_phi_f + std::sin(phi_f)) * tan_s * tan_v - tan_s - tan_v -
       std::sqrt(
           std::max(tan_v * tan_v + tan_s * tan_s - 2.0f * tan_s * tan_v * cos_phi_f, 0.0f))) /
      pi;
  const float cos_xi = sin_v * sin_s * std::cos(phi) + mu_s * mu_v;
  const float xi = cos_xi < 1.0f ? std::acos(cos_xi) : 0.0f;
  // 9.424778 = 3 pi.
  const float f2 =
      (4.0f / ((mu_v + mu_s) * 9.424778f)) * ((pi / 2.0f - xi) * cos_xi + std::sin(xi)) -
      0.33333334f;
  return k0 + k1 * f1 + k2 * f2;
}

}  // namespace

void roujbrdf(float k0, float k1, float k2, const BrdfDirGrid& dir, const BrdfAzGrid& az,
              BrdfTable& table) {
  fill_brdf_table(dir, az, table, [=](float mu_s, float mu_v, float phi) {
    return roujean(k0, k1, k2, mu_s, mu_v, phi);
  });
}

float roujalbe(float k0, float k1, float k2) {
  return albedo_quadrature([=](float theta1, float theta2, float phi) {
    return roujean(k0, k1, k2, std::cos(theta1), std::cos(theta2), phi);
  });
}

}  // namespace dov

// Hapke's BRDF of a particulate surface: single scattering with a
// Henyey-Greenstein phase function and an opposition (hot-spot) surge, plus
// multiple scattering through an approximate Chandrasekhar H function.
#include <algorithm>
#include <cmath>

#include "surface/albedo_quadrature.h"
#include "surface/analytic_brdf.h"
#include "surface/brdf_table.h"

namespace dov {
namespace {

float hapke(float om, float af, float s0, float h, float mu_s, float mu_v, float phi) {
  const float gamma2 = 2.0f * std::sqrt(1.0f - om);
  const auto h_function = [gamma2](float mu) { return (1.0f + 2.0f * mu) / (1.0f + gamma2 * mu); };
  // The phase function at zero phase angle scales the hot-spot amplitude.
  const float p0 = (1.0f - af * af) / std::pow(1.0f + af * af + 2.0f * af, 1.5f);
  const float cos_g =
      std::sqrt(1.0f - mu_v * mu_v) * std::sqrt(1.0f - mu_s * mu_s) * std::cos(phi) + mu_s * mu_v;
  // At the exact hot spot the rounded cos g can come out just above 1.
  const float g = std::acos(std::clamp(cos_g, -1.0f, 1.0f));
  const float p = (1.0f - af * af) / std::pow(1.0f + af * af + 2.0f * af * cos_g, 1.5f);
  const float b = (s0 / (p0 * om)) / (1.0f + std::tan(g / 2.0f) / h);
  return ((1.0f + b) * p + h_function(mu_s) * h_function(mu_v) - 1.0f) * (om * 0.25f) /
         (mu_s + mu_v);
}

}  // namespace

void hapkbrdf(float om, float af, float s0, float h, const BrdfDirGrid& dir, const BrdfAzGrid& az,
              BrdfTable& table) {
  fill_brdf_table(dir, az, table, [=](float mu_s, float mu_v, float phi) {
    return hapke(om, af, s0, h, mu_s, mu_v, phi);
  });
}

float hapkalbe(float om, float af, float s0, float h) {
  return albedo_quadrature([=](float theta1, float theta2, float phi) {
    return hapke(om, af, s0, h, std::cos(theta1), std::cos(theta2), phi);
  });
}

}  // namespace dov

// Rahman, Pinty and Verstraete's semi-empirical BRDF: a Minnaert-like factor,
// a Henyey-Greenstein phase function and a hot-spot term.
#include <algorithm>
#include <cmath>

#include "surface/albedo_quadrature.h"
#include "surface/analytic_brdf.h"
#include "surface/brdf_table.h"

namespace dov {
namespace {

float rahman(float rho0, float af, float xk, float mu_s, float mu_v, float phi) {
  const float m =
      std::pow(mu_v, xk - 1.0f) * std::pow(mu_s, xk - 1.0f) / std::pow(mu_s + mu_v, 1.0f - xk);
  const float sin_v = std::sqrt(1.0f - mu_v * mu_v);
  const float sin_s = std::sqrt(1.0f - mu_s * mu_s);
  const float cos_phi = std::cos(phi);
  const float cos_g = sin_v * sin_s * cos_phi + mu_v * mu_s;
  const float f = (1.0f - af * af) / std::pow(1.0f + af * af + 2.0f * af * cos_g, 1.5f);
  const float tan_v = sin_v / mu_v;
  const float tan_s = sin_s / mu_s;
  // The distance between the two directions is 0 at the hot spot, where
  // rounding can make its square slightly negative.
  const float g =
      std::sqrt(std::max(tan_v * tan_v + tan_s * tan_s - 2.0f * tan_v * tan_s * cos_phi, 0.0f));
  const float hs = 1.0f + (1.0f - rho0) / (1.0f + g);
  return rho0 * m * f * hs;
}

}  // namespace

void rahmbrdf(float rho0, float af, float xk, const BrdfDirGrid& dir, const BrdfAzGrid& az,
              BrdfTable& table) {
  fill_brdf_table(dir, az, table, [=](float mu_s, float mu_v, float phi) {
    return rahman(rho0, af, xk, mu_s, mu_v, phi);
  });
}

float rahmalbe(float rho0, float af, float xk) {
  return albedo_quadrature([=](float theta1, float theta2, float phi) {
    return rahman(rho0, af, xk, std::cos(theta1), std::cos(theta2), phi);
  });
}

}  // namespace dov

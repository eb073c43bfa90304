/*
 * Averages a BRDF over both hemispheres on one shared set of Gauss nodes; dividing by the summed
 * weights makes a constant BRDF return that constant, up to rounding.
 */
#include "surface/albedo_quadrature.h"

#include <cmath>

#include "util/gauss.h"
#include "util/constants.h"
#include "util/offset_array.h"

namespace dov {

const HemisphereRule& hemisphere_rule() {
  static const HemisphereRule rule = [] {
    HemisphereRule r;
    gauss(0.0f, pi / 2.0f, r.theta, r.theta_w, 24);
    gauss(0.0f, two_pi, r.phi, r.phi_w, 48);
    return r;
  }();
  return rule;
}

float albedo_quadrature(const BrdfOfAngles& brdf) {
  constexpr int n_zenith = 24;
  constexpr int n_azimuth = 48;
  const HemisphereRule& q = hemisphere_rule();
  const auto& theta = q.theta;
  const auto& theta_w = q.theta_w;
  const auto& phi = q.phi;
  const auto& phi_w = q.phi_w;

  float sum_brdf = 0.0f;
  float sum_weight = 0.0f;
  for (int k = 1; k <= n_azimuth; ++k) {
    for (int i = 1; i <= n_zenith; ++i) {
      const float mu1 = std::cos(theta(i));
      const float sin1 = std::sin(theta(i));
      for (int j = 1; j <= n_zenith; ++j) {
        // Each direction contributes cos x sin, its projected solid angle. One azimuth weight is
        // enough because the BRDF takes only the relative azimuth; the other azimuth's constant 2
        // pi would cancel in the ratio.
        const float w = mu1 * std::cos(theta(j)) * sin1 * std::sin(theta(j)) * phi_w(k) *
                        theta_w(i) * theta_w(j);
        sum_brdf += brdf(theta(i), theta(j), phi(k)) * w;
        sum_weight += w;
      }
    }
  }
  return sum_brdf / sum_weight;
}

}  // namespace dov

// Walthall's empirical BRDF: a polynomial in the zenith angles (radians) with
// one azimuthal term.
#include <cmath>

#include "surface/albedo_quadrature.h"
#include "surface/analytic_brdf.h"
#include "surface/brdf_table.h"

namespace dov {
namespace {

float walthall(float a, float ap, float b, float om, float theta_s, float theta_v, float phi) {
  return a * (theta_s * theta_s) * (theta_v * theta_v) +
         ap * (theta_v * theta_v + theta_s * theta_s) + b * theta_v * theta_s * std::cos(phi) + om;
}

}  // namespace

void waltbrdf(float a, float ap, float b, float om, const BrdfDirGrid& dir, const BrdfAzGrid& az,
              BrdfTable& table) {
  fill_brdf_table(dir, az, table, [=](float mu_s, float mu_v, float phi) {
    return walthall(a, ap, b, om, std::acos(mu_s), std::acos(mu_v), phi);
  });
}

// The quadrature's zenith nodes are the angles themselves, not arc cosines of
// their cosines.
float waltalbe(float a, float ap, float b, float om) {
  return albedo_quadrature([=](float theta1, float theta2, float phi) {
    return walthall(a, ap, b, om, theta1, theta2, phi);
  });
}

}  // namespace dov

// The spherical albedo of a BRDF by Gauss quadrature over the two
// hemispheres, shared by the analytic albedo routines.
#pragma once

#include <functional>

#include "util/offset_array.h"

namespace dov {

// Gauss rules over the upper hemisphere: 24 zenith angles on (0, pi / 2) and
// 48 azimuths on (0, 2 pi), radians; built once, read-only after.
struct HemisphereRule {
  OffsetArray<float, 1, 24> theta, theta_w;
  OffsetArray<float, 1, 48> phi, phi_w;
};
const HemisphereRule& hemisphere_rule();

// The BRDF of incident zenith angle theta1, outgoing zenith angle theta2 and
// relative azimuth phi, all in radians.
using BrdfOfAngles = std::function<float(float theta1, float theta2, float phi)>;

// Albedo = sum(BRDF x W) / sum(W) over 24 Gauss zenith nodes on (0, pi/2) for
// each of the two directions and 48 Gauss azimuth nodes on (0, 2 pi), with
// W = cos theta1 cos theta2 sin theta1 sin theta2 w(phi) w(theta1) w(theta2).
// Azimuth outermost, then theta1, then theta2; both sums in 32 bits.
float albedo_quadrature(const BrdfOfAngles& brdf);

}  // namespace dov

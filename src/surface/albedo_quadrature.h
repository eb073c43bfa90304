// The spherical albedo of a BRDF by Gauss quadrature over the two
// hemispheres, shared by the analytic albedo routines.
#pragma once

#include <functional>

namespace dov {

// The BRDF of incident zenith angle theta1, outgoing zenith angle theta2 and
// relative azimuth phi, all in radians.
using BrdfOfAngles = std::function<float(float theta1, float theta2, float phi)>;

// Albedo = sum(BRDF x W) / sum(W) over 24 Gauss zenith nodes on (0, pi/2) for
// each of the two directions and 48 Gauss azimuth nodes on (0, 2 pi), with
// W = cos theta1 cos theta2 sin theta1 sin theta2 w(phi) w(theta1) w(theta2).
// Azimuth outermost, then theta1, then theta2; both sums in 32 bits.
float albedo_quadrature(const BrdfOfAngles& brdf);

}  // namespace dov

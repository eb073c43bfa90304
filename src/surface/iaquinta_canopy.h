// The turbid-medium leaf canopy of Iaquinta and Pinty over a Lambertian soil:
// leaf angle distributions, the projection (G) function, the area scattering
// phase function, single scattering with a hot-spot correction and the
// multiple scattering of a 20-layer discrete-ordinates solution.
//
// Angles are zenith angles theta and azimuths phi in radians of the
// direction a photon travels: light from a sun at zenith angle theta_s comes
// in along pi - theta_s, and a view direction is theta_v itself. All
// arithmetic is 32-bit but the exponents of the single-scattering depth
// integral, which are 64-bit.
#pragma once

#include "util/offset_array.h"

namespace dov {

// Canopy parameters of one call: leaf area index, leaf reflectance and
// transmittance, soil albedo, hot-spot parameter and leaf angle distribution
// code (1 planophile, 2 erectophile, 3 plagiophile, 4 extremophile, 5
// uniform).
struct IapiP {
  float lai = 0, rl = 0, tl = 0, rs = 0, hot_spot = 0;
  int leaf_distribution = 0;
};

// gl(theta_l) = a1 + a2 cos 2 theta_l + a3 cos 4 theta_l + a4 sin theta_l.
struct IapiLd {
  float a1 = 0, a2 = 0, a3 = 0, a4 = 0;
};

// The Gauss-Legendre rule on [-1, 1] behind every leaf-angle integral and the
// discrete ordinates: only the first n = 10 of the 20 slots are used.
struct IapiGaussM {
  OffsetArray<float, 1, 20> x, w;
  int n = 0;
};

// Reflectance parts: single scattering by the leaves, the sun light seen on
// the soil through the canopy, and multiple scattering.
struct IapiRo {
  float rho1 = 0, rhos = 0, rho_m = 0;
};

// Layer thickness (leaf area index / 20) and the mid-depth of the top layer.
struct IapiL {
  float dl = 0, z = 0;
};

float psi(float theta, float theta_l);
float geo(float theta1, float phi1, float theta2, float phi2);
float h(float x, float q);

// The records of one entry-routine call and the routines that read them.
struct IapiCanopy {
  IapiP p;
  IapiLd ld;
  IapiGaussM gauss_m;
  IapiRo ro;
  IapiL l;

  // Builds p, ld (from the distribution code) and the 10-point rule.
  explicit IapiCanopy(const IapiP& params);

  void lad();
  float gl(float theta_l) const;
  float g_f(float theta) const;
  float gamma_f(float theta1, float phi1, float theta2, float phi2) const;
  // Single scattering plus the soil term for light travelling along
  // (theta1, phi1) and leaving along (theta2, phi2); sets ro.rho1, ro.rhos.
  float ro_1(float theta1, float phi1, float theta2, float phi2);
  // Multiple scattering for light travelling along theta1; sets ro.rho_m and l.
  void solve(float theta1);
};

}  // namespace dov

#include "surface/polarization.h"

#include <gtest/gtest.h>

#include <cmath>

namespace dov {
namespace {

TEST(Dirpopol, QuadrantsAndSmallComponents) {
  EXPECT_FLOAT_EQ(dirpopol(0.0f, 0.0f), -45.0f);
  EXPECT_FLOAT_EQ(dirpopol(0.0f, 0.3f), 45.0f);
  EXPECT_FLOAT_EQ(dirpopol(0.2f, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(dirpopol(-0.2f, 0.0f), 90.0f);
  EXPECT_FLOAT_EQ(dirpopol(1.0f, 1.0f), 22.5f);
  EXPECT_FLOAT_EQ(dirpopol(-1.0f, 1.0f), 67.5f);
  EXPECT_FLOAT_EQ(dirpopol(-1.0f, -1.0f), -67.5f);
}

// Fresnel reflection of unpolarized light, (Rs - Rp) / 2, from the textbook
// amplitudes, for the specular incidence angle of a scattering angle.
double fresnel_pol(double n, double cos_sca) {
  const double alpha = (M_PI - std::acos(cos_sca)) / 2;
  const double at = std::asin(std::sin(alpha) / n);
  const double rs = (n * std::cos(at) - std::cos(alpha)) / (n * std::cos(at) + std::cos(alpha));
  const double rp = (n * std::cos(alpha) - std::cos(at)) / (n * std::cos(alpha) + std::cos(at));
  return (rs * rs - rp * rp) / 2;
}

TEST(Polnad, NadirViewIsPurelyQWithTheBareSoilFresnelTerm) {
  const float ts = 40.0f;
  const SurfacePolarization bare = polnad(ts, 0.0f, 0.0f, 0.0f);
  const double cos_ts = std::cos(ts * M_PI / 180);
  const double expected = fresnel_pol(1.5, -cos_ts) * 0.25 / cos_ts;
  EXPECT_NEAR(bare.surf_q, -expected, 1e-6);
  EXPECT_EQ(bare.surf_u, 0.0f);
  // The vegetation term uses 1 / (cos ts + cos tv) instead of 1 / (cos ts cos tv).
  const SurfacePolarization veg = polnad(ts, 0.0f, 0.0f, 1.0f);
  EXPECT_NEAR(veg.surf_q, -fresnel_pol(1.5, -cos_ts) * 0.25 / (cos_ts + 1), 1e-6);
}

TEST(Polnad, PrincipalPlaneHasNoU) {
  for (float phi : {0.0f, 180.0f}) {
    const SurfacePolarization p = polnad(30.0f, 45.0f, phi, 0.3f);
    EXPECT_NEAR(p.surf_u, 0.0f, 1e-6f) << phi;
    EXPECT_GT(std::fabs(p.surf_q), 0.0f) << phi;
  }
  // Mirror geometry: U changes sign, Q does not.
  const SurfacePolarization a = polnad(30.0f, 45.0f, 60.0f, 0.3f);
  const SurfacePolarization b = polnad(30.0f, 45.0f, 300.0f, 0.3f);
  EXPECT_NEAR(a.surf_q, b.surf_q, 1e-6f);
  EXPECT_NEAR(a.surf_u, -b.surf_u, 1e-6f);
}

TEST(Polnad, ExactBackscatterIsUnpolarizedNotNaN) {
  const SurfacePolarization p = polnad(30.0f, 30.0f, 0.0f, 0.5f);
  EXPECT_EQ(p.surf_q, 0.0f);
  EXPECT_EQ(p.surf_u, 0.0f);
}

TEST(Polglit, SpecularGlintIsStrongAndFallsOffAwayFromIt) {
  // Sun at 30 degrees, view at 30 degrees in the specular direction (phi = 180).
  const SurfacePolarization glint = polglit(30.0f, 30.0f, 180.0f, 5.0f, 0.0f);
  const SurfacePolarization off = polglit(30.0f, 30.0f, 90.0f, 5.0f, 0.0f);
  EXPECT_GT(std::hypot(glint.surf_q, glint.surf_u), 10 * std::hypot(off.surf_q, off.surf_u));
  EXPECT_TRUE(std::isfinite(glint.surf_q));
  // Nadir view: Q = P, where the (Rp - Rs)-type glint term is negative: the
  // same sign as the soil model at nadir.
  const SurfacePolarization nadir = polglit(20.0f, 0.0f, 0.0f, 5.0f, 0.0f);
  EXPECT_EQ(nadir.surf_u, 0.0f);
  EXPECT_LT(nadir.surf_q, 0.0f);
}

}  // namespace
}  // namespace dov

/*
 * Pins the relative azimuth and scattering angle that derived_geometry computes from two zenith
 * and azimuth pairs, in degrees, including wrap-around and rounding at the ends of the ranges.
 */
#include "geometry/derived_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace dov {
namespace {

TEST(DerivedGeometry, AzimuthsAcrossNorthWrapIntoZeroToTwoPi) {
  const DerivedGeometry g = derived_geometry(30.0f, 10.0f, 20.0f, 350.0f);
  // The degree field keeps the unwrapped absolute difference, |10 - 350| = 340, while the radian
  // field is wrapped: -340 + 360 = 20 degrees, or 0.349.
  EXPECT_EQ(g.rel_azimuth_deg, 340.0f);
  EXPECT_EQ(g.rel_azimuth, (10.0f - 350.0f) * 3.1415927f / 180.0f + 6.2831855f);
  EXPECT_NEAR(g.rel_azimuth, 0.3490658f, 1e-6f);
}

TEST(DerivedGeometry, RelativeAzimuthStaysWithinZeroToTwoPi) {
  // The deck takes each azimuth within +-360 degrees: up to 720 apart.
  const float cases[][2] = {{0, 0},   {180, 0}, {0, 180},    {359, 1},    {1, 359},
                            {370, 0}, {0, 360}, {-300, 300}, {360, -360}, {-360, 350}};
  // A single turn is not enough for each pair: -360 - 350 = -710 degrees is still negative after
  // adding 360.
  for (const auto& c : cases) {
    const DerivedGeometry g = derived_geometry(40.0f, c[0], 30.0f, c[1]);
    EXPECT_GE(g.rel_azimuth, 0.0f) << c[0] << " " << c[1];
    EXPECT_LE(g.rel_azimuth, 6.2831855f) << c[0] << " " << c[1];
    EXPECT_EQ(g.rel_azimuth_deg, std::abs(c[1] - c[0]));
  }
}

TEST(DerivedGeometry, ScatteringAngles) {
  const DerivedGeometry nadir = derived_geometry(0.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(nadir.mu_s, 1.0f);
  EXPECT_EQ(nadir.mu_v, 1.0f);
  EXPECT_EQ(nadir.cos_scatter, -1.0f);
  EXPECT_NEAR(nadir.scatter_angle, 180.0f, 1e-4f);

  // Expected cosine: -cos30 * cos30 - sin30 * sin30 * cos180 = -0.75 + 0.25 = -0.5, hence 120
  // degrees.
  const DerivedGeometry opposite = derived_geometry(30.0f, 0.0f, 30.0f, 180.0f);
  EXPECT_NEAR(opposite.scatter_angle, 120.0f, 1e-3f);
  EXPECT_NEAR(opposite.cos_scatter, -0.5f, 1e-6f);

  // Back-scattering (view along the sun): the cosine is clipped at -1, never NaN.
  for (float z = 0.0f; z <= 89.0f; z += 0.7f) {
    const DerivedGeometry g = derived_geometry(z, 123.0f, z, 123.0f);
    EXPECT_GE(g.cos_scatter, -1.0f) << z;
    // The arccosine is steep near -1: a 6e-8 rounding error in the cosine already moves the angle
    // by about 0.02 degrees.
    EXPECT_NEAR(g.scatter_angle, 180.0f, 0.05f) << z;
  }
}

}  // namespace
}  // namespace dov

#include "aerosol/oda550.h"

#include <gtest/gtest.h>

#include <cmath>

namespace dov {
namespace {

// The standard 34-level grid: 0..25 km by 1 km, 30, 35, 40, 45, 50, 70, 100 km.
DoviAtm standard_levels() {
  DoviAtm atm;
  for (int k = 1; k <= 26; ++k) atm.altitude_km(k) = static_cast<float>(k - 1);
  const float upper[] = {30, 35, 40, 45, 50, 70, 100};
  for (int k = 27; k <= 33; ++k) atm.altitude_km(k) = upper[k - 27];
  atm.altitude_km(34) = 99999.0f;
  return atm;
}

TEST(AerosolOda550, NothingWithoutAerosolOrVisibility) {
  const DoviAtm atm = standard_levels();
  const DoviDel del;
  EXPECT_EQ(oda550(0, 23.0f, atm, del), 0.0f);
  EXPECT_EQ(oda550(1, 0.0f, atm, del), 0.0f);
}

// The report turns an optical depth back into a visibility with
// V = exp(-ln(tau / 2.7628) / 0.79902), a fit of this relation over the
// usual visibilities.
TEST(AerosolOda550, FollowsTheVisibilityFit) {
  const DoviAtm atm = standard_levels();
  const DoviDel del;
  for (float v : {5.0f, 10.0f, 15.0f, 23.0f}) {
    const double fit = 2.7628 * std::pow(v, -0.79902);
    EXPECT_NEAR(oda550(1, v, atm, del), fit, 0.05 * fit) << v;
  }
}

TEST(AerosolOda550, DecreasesWithVisibilityAndStaysFinite) {
  const DoviAtm atm = standard_levels();
  const DoviDel del;
  float previous = oda550(1, 1.0f, atm, del);
  for (float v : {2.0f, 5.0f, 23.0f, 100.0f, 300.0f, 330.0f, 1000.0f, 1.0e6f}) {
    const float tau = oda550(1, v, atm, del);
    EXPECT_TRUE(std::isfinite(tau)) << v;
    EXPECT_GT(tau, 0.0f) << v;
    EXPECT_LT(tau, previous) << v;
    previous = tau;
  }
}

TEST(AerosolOda550, ScalesWithTheDepthFactor) {
  const DoviAtm atm = standard_levels();
  DoviDel del;
  const float tau = oda550(3, 23.0f, atm, del);
  del.aod_factor *= 2.0f;
  EXPECT_FLOAT_EQ(oda550(3, 23.0f, atm, del), 2.0f * tau);
}

}  // namespace
}  // namespace dov

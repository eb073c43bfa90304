/*
 * Checks the exponential integrals fintexp1 and fintexp3 against tabulated values to within 3e-7,
 * then fintexp3 and csalbr at zero optical depth.
 */
#include "transfer/csalbr.h"

#include <gtest/gtest.h>

namespace dov {
namespace {

struct ExpIntegral {
  float x, e1, e3;  // Abramowitz & Stegun (1964), table 5.1
};

TEST(Csalbr, ExponentialIntegralsMatchTheTables) {
  for (const ExpIntegral c :
       {ExpIntegral{0.01f, 4.0379296f, 0.4902766f}, ExpIntegral{0.1f, 1.8229240f, 0.4162915f},
        ExpIntegral{0.5f, 0.5597736f, 0.2216044f}, ExpIntegral{1.0f, 0.2193839f, 0.1096920f}}) {
    EXPECT_NEAR(fintexp1(c.x), c.e1, 3e-7) << c.x;
    EXPECT_NEAR(fintexp3(c.x), c.e3, 3e-7) << c.x;
  }
}

TEST(Csalbr, EmptyLayerReflectsNothing) {
  // The third integral tends to 1/(3 - 1) = 0.5, although the first diverges at zero.
  EXPECT_EQ(fintexp3(0.0f), 0.5f);
  EXPECT_EQ(csalbr(0.0f), 0.0f);
}

}  // namespace
}  // namespace dov

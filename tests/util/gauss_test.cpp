/*
 * Checks the nodes and weights that gauss writes into one-based arrays for an interval and a
 * number of points. Small rules are compared with known values, larger ones through properties
 * that hold for Gauss-Legendre rules: symmetry, the sum of the weights and exactness for
 * polynomials. The zero-point case checks that the arrays are left alone.
 */
#include "util/gauss.h"

#include <gtest/gtest.h>

#include "util/offset_array.h"

namespace dov {
namespace {

using Arr = OffsetArray<float, 1, 100>;

TEST(Gauss, OnePointRuleIsMidpointWithFullWeight) {
  Arr x, w;
  gauss(-1.0f, 1.0f, x, w, 1);
  EXPECT_EQ(x(1), 0.0f);
  EXPECT_EQ(w(1), 2.0f);
}

TEST(Gauss, MatchesTabulatedFivePointRule) {
  // Abramowitz & Stegun table 25.4, n = 5.
  Arr x, w;
  gauss(-1.0f, 1.0f, x, w, 5);
  const double nodes[5] = {-0.906179845938664, -0.538469310105683, 0.0, 0.538469310105683,
                           0.906179845938664};
  const double weights[5] = {0.236926885056189, 0.478628670499366, 0.568888888888889,
                             0.478628670499366, 0.236926885056189};
  for (int i = 1; i <= 5; ++i) {
    EXPECT_FLOAT_EQ(x(i), static_cast<float>(nodes[i - 1])) << i;
    EXPECT_FLOAT_EQ(w(i), static_cast<float>(weights[i - 1])) << i;
  }
  EXPECT_EQ(x(3), 0.0f);  // exactly the midpoint
}

TEST(Gauss, EightyPointsAreSymmetricWithoutMidpoint) {
  Arr x, w;
  gauss(-1.0f, 1.0f, x, w, 80);
  int neg = 0, pos = 0;
  double sum = 0;
  for (int i = 1; i <= 80; ++i) {
    if (x(i) < 0) ++neg;
    if (x(i) > 0) ++pos;
    EXPECT_NE(x(i), 0.0f);
    // Point i mirrors point 81 - i, so 1 pairs with 80 and 40 with 41; the match must be exact,
    // not just within rounding.
    EXPECT_EQ(x(i), -x(81 - i));
    EXPECT_EQ(w(i), w(81 - i));
    if (i > 1) {
      EXPECT_LT(x(i - 1), x(i));
    }
    sum += w(i);
  }
  EXPECT_EQ(neg, 40);
  EXPECT_EQ(pos, 40);
  // The bound allows each of the 80 weights a float rounding error of about 6e-8 relative to 2, in
  // total 9.6e-6.
  EXPECT_NEAR(sum, 2.0, 80 * 2.0 * 6e-8);
}

TEST(Gauss, IntegratesPolynomialsExactlyOnAnyInterval) {
  // An n-point rule is exact for degree 2n - 1: check x^k on [0, 2 pi].
  Arr x, w;
  const int n = 7;
  const float a = 0.0f, b = 6.2831855f;
  gauss(a, b, x, w, n);
  for (int k = 0; k <= 2 * n - 1; ++k) {
    double s = 0;
    for (int i = 1; i <= n; ++i) s += w(i) * std::pow(static_cast<double>(x(i)), k);
    double exact = std::pow(static_cast<double>(b), k + 1) / (k + 1);
    // The ratio is tested because the integrals grow from about 6.3 at degree 0 to about 1e10 at
    // degree 13, where an absolute bound would mean nothing.
    EXPECT_NEAR(s / exact, 1.0, 2e-6) << "degree " << k;
  }
  EXPECT_EQ(x(4), 3.14159274f);  // odd n: the midpoint of (0, 2 pi) exactly
}

TEST(Gauss, WritesNothingForZeroPoints) {
  Arr x, w;
  // No node in [-1, 1] can equal -7 and no weight is negative, so a write to the first element
  // would show.
  x.fill(-7.0f);
  w.fill(-7.0f);
  gauss(-1.0f, 1.0f, x, w, 0);
  EXPECT_EQ(x(1), -7.0f);
  EXPECT_EQ(w(1), -7.0f);
}

}  // namespace
}  // namespace dov

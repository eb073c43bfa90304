#include "surface/spline.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace dov {
namespace {

using Nodes = OffsetArray<float, 1, 6>;

Nodes nodes(std::initializer_list<float> v) {
  Nodes a;
  int i = 1;
  for (float x : v) a(i++) = x;
  return a;
}

// Natural spline through (0, 0), (1, 1), (2, 0): h/6 y2(1) + 2h/3 y2(2) +
// h/6 y2(3) = -2 with y2(1) = y2(3) = 0 gives y2(2) = -3, and at 0.5
// y = 0.5 + (0.125 - 0.5) (-3) / 6.
TEST(Spline, NaturalSplineThroughThreePointsMatchesItsClosedForm) {
  const Nodes x = nodes({0, 1, 2}), y = nodes({0, 1, 0});
  Nodes y2;
  spline(x, y, 3, 1.0e30f, 1.0e30f, y2);
  EXPECT_EQ(y2(1), 0.0f);
  EXPECT_FLOAT_EQ(y2(2), -3.0f);
  EXPECT_EQ(y2(3), 0.0f);
  EXPECT_FLOAT_EQ(splint(x, y, y2, 3, 0.5f), 0.6875f);
  EXPECT_FLOAT_EQ(splint(x, y, y2, 3, 1.5f), 0.6875f);
}

TEST(Spline, NaturalSplineReproducesALineAndExtendsIt) {
  const Nodes x = nodes({0.0f, 0.5f, 1.5f, 2.0f, 3.25f, 4.0f});
  Nodes y, y2;
  for (int i = 1; i <= 6; ++i) y(i) = 2.0f * x(i) + 1.0f;
  spline(x, y, 6, 1.0e30f, 1.0e30f, y2);
  for (float t : {-0.7f, 0.2f, 1.0f, 2.9f, 3.9f, 4.6f}) {
    EXPECT_FLOAT_EQ(splint(x, y, y2, 6, t), 2.0f * t + 1.0f) << t;
  }
}

// With the true end slopes a cubic spline is the cubic itself.
TEST(Spline, ClampedSplineReproducesACubic) {
  const auto f = [](float t) { return ((t - 2.0f) * t + 1.0f) * t + 1.0f; };  // t^3 - 2t^2 + t + 1
  const auto df = [](float t) { return (3.0f * t - 4.0f) * t + 1.0f; };
  const Nodes x = nodes({0.0f, 0.4f, 1.1f, 1.5f, 2.3f, 3.0f});
  Nodes y, y2;
  for (int i = 1; i <= 6; ++i) y(i) = f(x(i));
  spline(x, y, 6, df(0.0f), df(3.0f), y2);
  for (float t : {0.1f, 0.75f, 1.3f, 1.9f, 2.7f}) {
    EXPECT_NEAR(splint(x, y, y2, 6, t), f(t), 2e-6f * f(t)) << t;
  }
}

TEST(Spline, SplintReturnsTheNodeValuesExactly) {
  const Nodes x = nodes({-1.0f, 0.3f, 0.7f, 2.0f, 2.2f, 5.0f});
  const Nodes y = nodes({3.1f, -0.4f, 0.9f, 7.0f, 2.5f, 0.1f});
  Nodes y2;
  spline(x, y, 6, 1.0e30f, 1.0e30f, y2);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(splint(x, y, y2, 6, x(i)), y(i)) << i;
}

TEST(Spline, EqualNeighbouringAbscissaeAreAProgrammingError) {
  // The bisection brackets x by an interval of zero width only at an end.
  const Nodes x = nodes({0.0f, 1.0f, 2.0f, 2.0f}), y = nodes({0, 1, 2, 3});
  const Nodes y2;
  EXPECT_THROW(splint(x, y, y2, 4, 2.5f), std::logic_error);
}

}  // namespace
}  // namespace dov

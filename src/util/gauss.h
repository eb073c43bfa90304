// Gauss-Legendre nodes and weights on an interval.
#pragma once

#include <cmath>

namespace dov {

// gauss(x1, x2, nodes, weights, n): the n-point Gauss-Legendre rule on
// [x1, x2], written at indices 1..n of `nodes` and `weights` (any array type
// indexed with operator()). Newton iteration on P_n in 64-bit arithmetic,
// results rounded to 32 bits; nodes ascend from x1 to x2 and are symmetric
// about the midpoint, which is an exact node for odd n. Nothing is written for
// n < 1.
template <typename Array>
void gauss(float x1, float x2, Array& nodes, Array& weights, int n) {
  // The convergence threshold is the 32-bit constant 3.0E-14 widened to 64 bits.
  const double eps = static_cast<double>(3.0E-14f);
  const double xm = (static_cast<double>(x2) + static_cast<double>(x1)) * 0.5;
  const double xl = (static_cast<double>(x2) - static_cast<double>(x1)) * 0.5;
  const int m = (n + 1) / 2;
  for (int i = 1; i <= m; ++i) {
    double z = std::cos((i - 0.25) * 3.141592654 / (n + 0.5));
    double pp = 0.0;
    double z1 = 0.0;
    do {
      double p1 = 1.0;
      double p2 = 0.0;
      for (int k = 1; k <= n; ++k) {
        const double p3 = p2;
        p2 = p1;
        p1 = ((2.0 * k - 1.0) * z * p2 - (k - 1.0) * p3) / k;
      }
      // p1 = P_n(z), p2 = P_(n-1)(z)
      pp = n * (z * p1 - p2) / (z * z - 1.0);
      z1 = z;
      z = z1 - p1 / pp;
    } while (std::fabs(z - z1) > eps);
    if (std::fabs(z) < eps) z = 0.0;
    nodes(i) = static_cast<float>(xm - xl * z);
    nodes(n + 1 - i) = static_cast<float>(xm + xl * z);
    const float w = static_cast<float>(2.0 * xl / (pp * ((1.0 - z * z) * pp)));
    weights(i) = w;
    weights(n + 1 - i) = w;
  }
}

}  // namespace dov

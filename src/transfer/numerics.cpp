/*
 * Builds the Gauss direction grids of the solvers and carries a downward radiance field from one
 * such grid to another. In both functions index 1 is the cosine nearest the vertical and a
 * negative index is the mirrored, downward direction. The slots +-half_count and 0 get zero
 * weight, so quadrature sums running over them are unaffected.
 */
#include "transfer/numerics.h"

#include "util/gauss.h"
#include "util/offset_array.h"

namespace dov {

void fill_direction_grid(DirectionRule rule, int half_count, DirGridRef dir_grid,
                         DirGridRef cos_weights) {
  const int hc = half_count;
  if (rule == DirectionRule::full_range_gauss) {
    const int n = 2 * (hc - 1);
    DynOffsetArray<float> x(1, n), w(1, n);
    gauss(-1.0f, 1.0f, x, w, n);
    // With hc = 25 the rule has 48 ascending nodes: j = 1 takes x(1) and x(48), j = 24 the
    // innermost pair x(24) and x(25).
    for (int j = 1; j <= hc - 1; ++j) {
      dir_grid(-j) = x(j);
      cos_weights(-j) = w(j);
      dir_grid(j) = x(n + 1 - j);
      cos_weights(j) = w(n + 1 - j);
    }
  } else {
    const int n = hc - 1;
    DynOffsetArray<float> x(1, n), w(1, n);
    gauss(0.0f, 1.0f, x, w, n);
    for (int j = 1; j <= n; ++j) {
      dir_grid(j) = x(n + 1 - j);
      cos_weights(j) = w(n + 1 - j);
      dir_grid(-j) = -dir_grid(j);
      cos_weights(-j) = cos_weights(j);
    }
  }
  cos_weights(-hc) = 0.0f;
  cos_weights(0) = 0.0f;
  cos_weights(hc) = 0.0f;
}

void resample_downward(int fine_half_count, GridRef fine_dir, const DynOffsetArray2<float>& field,
                       int half_count, GridRef dir_grid, int az_count,
                       DynOffsetArray2<float>& out) {
  const int n = fine_half_count - 1;
  DynOffsetArray<double> x(1, n), w(1, n);
  for (int i = 1; i <= n; ++i) x(i) = fine_dir(i);
  for (int i = 1; i <= n; ++i) {
    double p = 1.0;
    for (int m = 1; m <= n; ++m) {
      if (m != i) p *= x(i) - x(m);
    }
    // The fine cosines must be distinct, since a repeated one makes p zero.
    w(i) = 1.0 / p;
  }
  for (int j = 1; j <= half_count - 1; ++j) {
    const double t = dir_grid(j);
    int node = 0;
    for (int i = 1; i <= n; ++i) {
      // A target equal to a fine node copies its value, because the quotient below would divide by
      // zero there.
      if (t == x(i)) node = i;
    }
    for (int k = 1; k <= az_count; ++k) {
      if (node != 0) {
        out(-j, k) = field(-node, k);
        continue;
      }
      double num = 0.0, den = 0.0;
      for (int i = 1; i <= n; ++i) {
        const double q = w(i) / (t - x(i));
        num += q * field(-i, k);
        den += q;
      }
      out(-j, k) = static_cast<float>(num / den);
    }
  }
}

}  // namespace dov

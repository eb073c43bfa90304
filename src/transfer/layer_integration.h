// Transfer of a source through the layers of a successive-orders solver: the
// source J is linear in optical depth inside each layer, the ground is black
// and nothing enters at the top.
#pragma once

#include <cmath>

#include "transfer/layering.h"
#include "transfer/solver_grid.h"
#include "util/offset_array.h"

namespace dov {

// Layer transmissions along every direction j = -half_count..half_count,
// layer m = 1..n_layers between boundaries m-1 and m: exp(-(b - a)/mu) for
// mu = dir_grid(j) > 0, exp((b - a)/mu) otherwise, a = depth(m-1), b = depth(m).
inline DynOffsetArray2<double> layer_transmissions(const LayerProfile& bounds, int n_layers,
                                                   int half_count, GridRef dir_grid) {
  DynOffsetArray2<double> e(-half_count, half_count, 1, n_layers > 0 ? n_layers : 1);
  for (int m = 1; m <= n_layers; ++m) {
    const double a = bounds.depth(m - 1);
    const double b = bounds.depth(m);
    for (int j = -half_count; j <= half_count; ++j) {
      const double mu = dir_grid(j);
      e(j, m) = mu > 0.0 ? std::exp(-(b - a) / mu) : std::exp((b - a) / mu);
    }
  }
  return e;
}

// i(j, k) at every boundary k = 0..n_layers from the source J(j, k), formed in
// 64 bits and stored in T (64-bit fields in os, 32-bit in ospol), for the
// directions j = -top..top (top: half_count, or beyond it with view
// directions of their own). With flush, a radiance of magnitude at most
// 1.0E-20 is stored as 0. A layer without optical thickness passes the
// radiance unchanged. Runs of four Gauss directions of one sign go through the
// layers together on the vector unit, each doing the operations of one
// direction in the same order; which directions go together depends only on
// half_count, so that a direction's value does not depend on top.
void integrate_layers(const DynOffsetArray2<float>& J, const LayerProfile& bounds,
                      const DynOffsetArray2<double>& trans, int n_layers, int half_count, int top,
                      GridRef dir_grid, bool flush, DynOffsetArray2<float>& i);
void integrate_layers(const DynOffsetArray2<double>& J, const LayerProfile& bounds,
                      const DynOffsetArray2<double>& trans, int n_layers, int half_count, int top,
                      GridRef dir_grid, bool flush, DynOffsetArray2<double>& i);

}  // namespace dov

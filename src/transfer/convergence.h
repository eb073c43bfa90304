// The energy budget of the orders of scattering in the azimuth-independent
// Fourier term: no order scatters more light than the order before it, and
// the light the orders send out of the atmosphere (up at the top, down at the
// ground) never exceeds the light the first scattering put into them.
//
// The energy of a source J is E = integral over optical depth of the sum over
// the quadrature directions of cos_weights(j) J(j); since J is linear in depth
// within each layer, the trapezoid rule over the boundaries gives it exactly.
// The layer integration carries the factor 1/2 of the source function, so a
// source sends out at most E / 2 as flux (the sum of dir_grid(j) cos_weights(j)
// over the boundary values), and the next order's source holds at most
// omega (E - 2 x flux sent out) for albedo omega <= 1. The discrete scheme
// keeps both whenever its kernel conserves energy on the grid (directional
// sums of 2, exact for every phase-matrix expansion of a degree the Gauss
// directions integrate), up to the error of its linear source: sound series
// keep both to within 0.05 % at total depths up to 30, whatever the sun; only
// layers several optical depths thick (total depths of 50 and more) let the
// first orders grow, where the results are far off as well.
#pragma once

#include "transfer/layering.h"
#include "transfer/solver_divergence.h"
#include "transfer/solver_grid.h"
#include "util/offset_array.h"

namespace dov {

// E of the source J(j, k), boundaries k = 0..n_layers, directions
// +-1..+-(half_count-1).
template <typename T>
double source_energy(const DynOffsetArray2<T>& J, const LayerProfile& bounds, int n_layers,
                     int half_count, GridRef cos_weights) {
  auto at = [&](int k) {
    double s = 0.0;
    for (int j = 1; j <= half_count - 1; ++j) {
      s += static_cast<double>(cos_weights(j)) *
           (static_cast<double>(J(j, k)) + static_cast<double>(J(-j, k)));
    }
    return s;
  };
  double e = 0.0;
  double upper = at(0);
  for (int k = 1; k <= n_layers; ++k) {
    const double lower = at(k);
    e += 0.5 * (upper + lower) * (bounds.depth(k) - bounds.depth(k - 1));
    upper = lower;
  }
  return e;
}

// Flux through the boundaries of boundary values c: upward c(j) at the top and
// downward c(-j) at the ground, j = 1..half_count-1.
template <typename T>
double boundary_flux(const DynOffsetArray<T>& c, int half_count, GridRef dir_grid,
                     GridRef cos_weights) {
  double f = 0.0;
  for (int j = 1; j <= half_count - 1; ++j) {
    f += static_cast<double>(dir_grid(j)) * cos_weights(j) *
         (static_cast<double>(c(j)) + static_cast<double>(c(-j)));
  }
  return f;
}

// Watches one series of orders and throws SolverDivergence when it breaks the
// budget: an order whose source energy exceeds the previous order's by more
// than 0.1 %, or light sent out that exceeds the first source's energy by more
// than 1 % (sound series: ratios at most 0.993 and light out at most 1.0005
// times the light in).
class OrderSeries {
 public:
  explicit OrderSeries(const char* solver) : solver_(solver) {}

  // The source of order g; the first call sets the light put in.
  void source(int order, double energy) {
    if (order_count_++ == 0) {
      first_ = energy;
    } else if (previous_ > 0.0 && energy > 1.001 * previous_) {
      throw SolverDivergence(solver_, SolverDivergence::Kind::growing_orders, order,
                             energy / previous_);
    }
    previous_ = energy;
  }

  // The flux sent out by the orders up to `order` (scattered light only).
  void sent_out(int order, double flux) const {
    if (first_ > 0.0 && 2.0 * flux > 1.01 * first_) {
      throw SolverDivergence(solver_, SolverDivergence::Kind::energy_excess, order,
                             2.0 * flux / first_);
    }
  }

 private:
  const char* solver_;  // a name with static storage
  int order_count_ = 0;
  double first_ = 0.0;     // energy of the first source
  double previous_ = 0.0;  // energy of the last source
};

}  // namespace dov

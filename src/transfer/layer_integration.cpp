/*
 * Carries a layered source term along each direction of the grid to give the radiance at every
 * layer boundary, each boundary's value built from the stored value of its neighbour. The two
 * public overloads, for 32-bit and 64-bit fields, share one template that sorts the directions
 * into blocks of four and single ones. Blocks whose cosines agree in sign run on vectors and the
 * others fall back to the scalar routine, so both routines must keep the same formula, order of
 * operations, flush and rounding. The transmissions must be filled beforehand for every direction
 * out to top on both sides.
 */
#include "transfer/layer_integration.h"

#include <cstring>

#include "util/simd.h"

// The vector helpers below are always inlined: no vector crosses a call, so
// the note that AVX vectors are passed differently without AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace dov {

namespace {

typedef double Lanes4 __attribute__((vector_size(32)));
// Comparing two Lanes4 yields a vector of 64-bit integers, all ones where true and 0 where false,
// hence the equal width.
typedef long long Mask4 __attribute__((vector_size(32)));

// The argument is evaluated four times, so it must have no side effects.
#define DOV_BROADCAST(v) \
  Lanes4 { (v), (v), (v), (v) }

// One direction j through all layers, upward (mu > 0, from the ground) or
// downward (from the top).
template <typename T>
inline __attribute__((always_inline)) void one_direction(const DynOffsetArray2<T>& J,
                                                         const LayerProfile& bounds,
                                                         const DynOffsetArray2<double>& trans,
                                                         int n_layers, int j, double mu, bool flush,
                                                         DynOffsetArray2<T>& i) {
  // The flush acts on the 64-bit value before rounding to T. The next layer reads the stored value
  // back, so both the flush and the rounding carry on along the path.
  auto store = [flush](double v) {
    return static_cast<T>(flush && std::fabs(v) <= 1.0e-20 ? 0.0 : v);
  };
  // The sign of the cosine, not of j, chooses the sweep; a cosine of 0 takes the downward branch.
  if (mu > 0.0) {
    i(j, n_layers) = 0;
    for (int k = n_layers - 1; k >= 0; --k) {
      const double a = bounds.depth(k);
      const double b = bounds.depth(k + 1);
      const double jk = J(j, k);
      // z is the slope of J in optical depth. The test avoids 0/0 in an empty layer, where e = 1
      // then leaves just the incoming radiance.
      const double z = b != a ? (static_cast<double>(J(j, k + 1)) - jk) / (b - a) : 0.0;
      const double e = trans(j, k + 1);
      // Exact integral of the linear source, jk - a z being its value extrapolated to depth 0.
      // With a = 0.2, b = 0.4, mu = 0.5 and J going from 1 to 2, z = 5, e = 0.6703 and the layer
      // adds 0.5 (0.8242 - 0.3406) = 0.2418.
      i(j, k) = store(0.5 * ((jk - a * z + mu * z) * (1.0 - e) + (a - b * e) * z) +
                      e * static_cast<double>(i(j, k + 1)));
    }
  } else {
    i(j, 0) = 0;
    for (int k = 1; k <= n_layers; ++k) {
      const double a = bounds.depth(k - 1);
      const double b = bounds.depth(k);
      const double jk = J(j, k);
      const double z = b != a ? (jk - static_cast<double>(J(j, k - 1))) / (b - a) : 0.0;
      const double e = trans(j, k);
      // Here jk belongs to the lower boundary b, so the extrapolation uses b, and mu is negative.
      // The same layer with mu = -0.5 adds 0.5 (-0.8242 + 1.3297) = 0.2527, more than upward
      // because J is larger near the exit.
      i(j, k) = store(0.5 * ((jk - b * z + mu * z) * (1.0 - e) + (b - a * e) * z) +
                      e * static_cast<double>(i(j, k - 1)));
    }
  }
}

template <typename T>
inline __attribute__((always_inline)) Lanes4 load4(const T* p) {
  // Reads four neighbours in memory, so the direction must be the fastest-running index of the
  // arrays passed in.
  return Lanes4{static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2]),
                static_cast<double>(p[3])};
}

// Stores the four values as one direction stores one (flushed, rounded to T)
// and returns what was stored, in 64 bits.
template <typename T>
inline __attribute__((always_inline)) Lanes4 store4(Lanes4 v, bool flush, T* p) {
  if (flush) {
    const Lanes4 limit = DOV_BROADCAST(1.0e-20);
    const Mask4 small = (v <= limit) & (v >= -limit);  // |v| <= 1.0E-20
    // Selects lane by lane; a NaN fails both comparisons and is kept, as in the scalar store.
    v = small ? DOV_BROADCAST(0.0) : v;
  }
  double d[4];
  std::memcpy(d, &v, sizeof d);
  for (int q = 0; q < 4; ++q) p[q] = static_cast<T>(d[q]);
  // Reloading from p gives the rounded values. Returning v instead would let 32-bit fields drift
  // from the results of one_direction.
  return load4(p);
}

// Four directions j0..j0+3 of one sign (up: mu > 0) through all layers.
template <typename T>
inline __attribute__((always_inline)) void four_directions(const DynOffsetArray2<T>& J,
                                                           const LayerProfile& bounds,
                                                           const DynOffsetArray2<double>& trans,
                                                           int n_layers, int j0, Lanes4 mu, bool up,
                                                           bool flush, DynOffsetArray2<T>& i) {
  const Lanes4 half = DOV_BROADCAST(0.5), one = DOV_BROADCAST(1.0), zero = DOV_BROADCAST(0.0);
  // Holds the radiance at the boundary just done, as stored, in place of rereading i.
  Lanes4 previous = zero;
  if (up) {
    for (int q = 0; q < 4; ++q) i(j0 + q, n_layers) = 0;
    for (int k = n_layers - 1; k >= 0; --k) {
      const double a = bounds.depth(k);
      const double b = bounds.depth(k + 1);
      const Lanes4 jk = load4(&J(j0, k));
      const Lanes4 z = b != a ? (load4(&J(j0, k + 1)) - jk) / DOV_BROADCAST(b - a) : zero;
      const Lanes4 e = load4(&trans(j0, k + 1));
      const Lanes4 va = DOV_BROADCAST(a), vb = DOV_BROADCAST(b);
      // Must stay term for term the expression of one_direction, or a direction's value would
      // depend on how it was grouped.
      const Lanes4 v =
          half * ((jk - va * z + mu * z) * (one - e) + (va - vb * e) * z) + e * previous;
      previous = store4(v, flush, &i(j0, k));
    }
  } else {
    for (int q = 0; q < 4; ++q) i(j0 + q, 0) = 0;
    for (int k = 1; k <= n_layers; ++k) {
      const double a = bounds.depth(k - 1);
      const double b = bounds.depth(k);
      const Lanes4 jk = load4(&J(j0, k));
      const Lanes4 z = b != a ? (jk - load4(&J(j0, k - 1))) / DOV_BROADCAST(b - a) : zero;
      const Lanes4 e = load4(&trans(j0, k));
      const Lanes4 va = DOV_BROADCAST(a), vb = DOV_BROADCAST(b);
      const Lanes4 v =
          half * ((jk - vb * z + mu * z) * (one - e) + (vb - va * e) * z) + e * previous;
      previous = store4(v, flush, &i(j0, k));
    }
  }
}

// Four directions j0..j0+3 together when they have one sign, else one by one.
template <typename T>
inline __attribute__((always_inline)) void block_of_four(const DynOffsetArray2<T>& J,
                                                         const LayerProfile& bounds,
                                                         const DynOffsetArray2<double>& trans,
                                                         int n_layers, int j0, GridRef dir_grid,
                                                         bool flush, DynOffsetArray2<T>& i) {
  const Lanes4 m{static_cast<double>(dir_grid(j0)), static_cast<double>(dir_grid(j0 + 1)),
                 static_cast<double>(dir_grid(j0 + 2)), static_cast<double>(dir_grid(j0 + 3))};
  const bool all_up = m[0] > 0.0 && m[1] > 0.0 && m[2] > 0.0 && m[3] > 0.0;
  // Written as negations so that a zero cosine counts as downward, matching the else branch of
  // one_direction.
  const bool all_down = !(m[0] > 0.0) && !(m[1] > 0.0) && !(m[2] > 0.0) && !(m[3] > 0.0);
  if (all_up || all_down) {
    four_directions(J, bounds, trans, n_layers, j0, m, all_up, flush, i);
  } else {
    for (int q = 0; q < 4; ++q) {
      one_direction(J, bounds, trans, n_layers, j0 + q, dir_grid(j0 + q), flush, i);
    }
  }
}

// Each direction goes the same way whatever the grid's extent: the Gauss
// directions in blocks of four counted from direction 1 up and from -1 down,
// the rest one by one (a compiler may give the two ways different roundings).
template <typename T>
inline __attribute__((always_inline)) void integrate(
    const DynOffsetArray2<T>& J, const LayerProfile& bounds, const DynOffsetArray2<double>& trans,
    int n_layers, int half_count, int top, GridRef dir_grid, bool flush, DynOffsetArray2<T>& i) {
  // Directions from half_count outward stay out of the blocks, so raising top never regroups the
  // others. With half_count = 26, g = 25 and the 6 blocks cover 1..24 and -24..-1, leaving 25 and
  // -25 to the next loop.
  const int g = half_count - 1;
  const int blocks = g / 4;
  for (int b = 0; b < blocks; ++b) {
    block_of_four(J, bounds, trans, n_layers, 1 + 4 * b, dir_grid, flush, i);
    // The block starts at its lowest index because lanes run upward in j: b = 0 takes -4..-1, b =
    // 1 takes -8..-5.
    block_of_four(J, bounds, trans, n_layers, -4 - 4 * b, dir_grid, flush, i);
  }
  for (int j = 4 * blocks + 1; j <= g; ++j) {
    one_direction(J, bounds, trans, n_layers, j, dir_grid(j), flush, i);
    one_direction(J, bounds, trans, n_layers, -j, dir_grid(-j), flush, i);
  }
  one_direction(J, bounds, trans, n_layers, 0, dir_grid(0), flush, i);
  // Runs once when top equals half_count; beyond that, J, trans, dir_grid and i must all reach
  // -top..top.
  for (int j = half_count; j <= top; ++j) {
    one_direction(J, bounds, trans, n_layers, j, dir_grid(j), flush, i);
    one_direction(J, bounds, trans, n_layers, -j, dir_grid(-j), flush, i);
  }
}

}  // namespace

// The whole template chain is inlined here, so what DOV_VECTOR_CLONES attaches to this function
// governs the loops too.
DOV_VECTOR_CLONES void integrate_layers(const DynOffsetArray2<float>& J, const LayerProfile& bounds,
                                        const DynOffsetArray2<double>& trans, int n_layers,
                                        int half_count, int top, GridRef dir_grid, bool flush,
                                        DynOffsetArray2<float>& i) {
  integrate(J, bounds, trans, n_layers, half_count, top, dir_grid, flush, i);
}

DOV_VECTOR_CLONES void integrate_layers(const DynOffsetArray2<double>& J,
                                        const LayerProfile& bounds,
                                        const DynOffsetArray2<double>& trans, int n_layers,
                                        int half_count, int top, GridRef dir_grid, bool flush,
                                        DynOffsetArray2<double>& i) {
  integrate(J, bounds, trans, n_layers, half_count, top, dir_grid, flush, i);
}

}  // namespace dov

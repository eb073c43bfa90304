/*
 * Solves the scattering problem order by order: each pass turns the radiance field of the previous
 * order into a source J, integrates J through the layers into the next field, and adds the
 * boundary and sensor-level values to running totals. The last two orders are kept so that a
 * nearly geometric series can be closed with its analytic tail. The layering, kernels and layer
 * transmissions are built once before the loop, and the results reach x only after it ends.
 */
#include "transfer/iso.h"

#include <cmath>
#include <stdexcept>

#include "transfer/convergence.h"
#include "transfer/layer_integration.h"
#include "transfer/layering.h"
#include "transfer/os.h"

namespace dov {

namespace {

constexpr double tiny = 1.0e-20;

double flush30(double v) { return std::fabs(v) < 1.0e-30 ? 0.0 : v; }

}  // namespace

bool iso(int profile_flag, float tau_aer, float tau_ray, float ssa, float tau_aer_p,
         float tau_ray_p, float sensor_height, int n_layers, int half_count, GridRef dir_grid,
         GridRef cos_weights, IsoSums& x, const ScatteringRecords& rec) {
  const int hc = half_count;
  if (hc < 1 || !dir_grid.covers(-hc, hc) || !cos_weights.covers(-hc, hc)) {
    throw std::invalid_argument("iso: grid arrays do not cover the grid");
  }
  // No solar beam is built here: the cosine given to the layering is unused.
  const Layering layering = build_layers(iso_layering,
                                         {profile_flag, tau_aer, tau_ray, tau_aer_p, tau_ray_p, ssa,
                                          sensor_height, 1.0f, rec.numerics.layer_spacing},
                                         n_layers, rec.aeroprof, rec.dovi_ier, rec.report);
  // Nothing has been added to x yet, so the caller's sums survive a failed layering.
  if (!layering.ok) return false;
  const LayerProfile& bnd = layering.bounds;
  const int nl = layering.n_layers;
  const int plane = layering.plane_level;

  const int n_quad = rec.num_quad.n_quad;
  DynOffsetArray2<double> P(-hc, hc, -1, legendre_top(n_quad));
  DynOffsetArray<double> P2(-hc, hc);
  DynOffsetArray2<double> B(0, hc, -hc, hc);
  kernel(0, hc, dir_grid, rec.dovi_polar, rec.num_quad, P2, P, B);
  const double b2 = rayleigh_b2(rec.dovi_del.depol);
  DynOffsetArray2<double> R(-hc, hc, 0, hc);  // molecular kernel R_0(j, l)
  for (int l = 0; l <= hc; ++l) {
    for (int j = -hc; j <= hc; ++j) R(j, l) = b2 * P2(j) * P2(l) + 1.0;
  }

  DynOffsetArray2<double> i_field(-hc, hc, 0, n_layers);
  DynOffsetArray2<double> J(-hc, hc, 0, n_layers);
  DynOffsetArray<double> T(-hc, hc), cb(-hc, hc), c1(-hc, hc), c2(-hc, hc);
  // Transmissions depend only on the layers and directions, so one table serves every order.
  const DynOffsetArray2<double> trans = layer_transmissions(bnd, nl, hc, dir_grid);
  // Picks the radiance leaving the atmosphere: the top level for j > 0, the ground level for j <
  // 0. Direction 0 stays 0, which keeps it out of the convergence tests.
  auto take_boundary = [&](DynOffsetArray<double>& c) {
    for (int j = -hc; j <= hc; ++j) {
      c(j) = j > 0 ? i_field(j, 0) : j < 0 ? i_field(j, nl) : 0.0;
    }
  };

  // First order: the unit radiance of the ground, attenuated on its way up.
  const double tau_tot = tau_aer + tau_ray;
  // With tau_tot 0.3, depth 0.1 and mu 0.5 the value is exp(-0.4), about 0.67. The ground level is
  // set to exactly 1, so rounding in the summed depths cannot disturb it.
  for (int j = -hc; j <= hc; ++j) {
    const double mu = dir_grid(j);
    for (int k = 0; k <= nl; ++k) {
      if (mu > 0.0) {
        i_field(j, k) = k == nl ? 1.0 : std::exp(-(tau_tot - bnd.depth(k)) / mu);
      } else {
        i_field(j, k) = 0.0;
      }
    }
  }
  take_boundary(cb);
  for (int j = -hc; j <= hc; ++j) {
    c1(j) = cb(j);
    c2(j) = cb(j);
    T(j) = cb(j);
  }
  // G follows the view direction at the sensor level, which T lacks because it holds boundary
  // values only.
  double G = i_field(hc, plane);
  double r1 = G, r2 = G;
  // The energy budget of the orders concerns the scattered light: the first
  // order is the unscattered emission of the ground.
  OrderSeries series("iso");
  const double emitted_out = boundary_flux(T, hc, dir_grid, cos_weights);

  const int max_order = rec.multorder.max_order;
  for (int g = 2;; ++g) {
    for (int k = 0; k <= nl; ++k) {
      const double y = bnd.aer_scat(k);
      const double xr = bnd.ray_share(k);
      for (int j = -hc; j <= hc; ++j) {
        double sum = 0.0;
        for (int l = 1; l <= hc; ++l) {
          // The sum runs over positive l and takes the pair l and -l together. Light going from -l
          // to j scatters like light going from l to -j, so the kernels need no negative l.
          sum += static_cast<double>(cos_weights(l)) *
                 ((y * B(l, j) + xr * R(j, l)) * i_field(l, k) +
                  (y * B(l, -j) + xr * R(-j, l)) * i_field(-l, k));
        }
        J(j, k) = flush30(sum);
      }
    }
    series.source(g, source_energy(J, bnd, nl, hc, cos_weights));
    // Overwrites i_field with this order's radiance, so J must be complete for all levels first.
    integrate_layers(J, bnd, trans, nl, hc, dir_grid, false, i_field);
    take_boundary(cb);
    const double r = i_field(hc, plane);

    if (g >= 3) {
      // Geometric-series test; the per-direction measures and the tail need
      // only non-zero values.
      double W = 0.0;
      // Measures how much the ratio of successive orders still changes, scaled by the tail it
      // implies relative to the total. Values below tiny leave W at 0 and do not hold back the
      // stop.
      if (r2 >= tiny && r1 >= tiny && G >= tiny) {
        W = std::fabs(r / G * (r / r1 - r1 / r2) / ((1.0 - r / r1) * (1.0 - r / r1)));
      }
      for (int j = -hc; j <= hc; ++j) {
        if (j == 0 || c2(j) == 0.0 || c1(j) == 0.0 || T(j) == 0.0) continue;
        const double q = cb(j) / c1(j);
        const double m = std::fabs((q - c1(j) / c2(j)) / ((1.0 - q) * (1.0 - q)) * cb(j) / T(j));
        if (m > W) W = m;
      }
      // For c1 = 0.02 and cb = 0.01 the ratio is 0.5, and 0.01 / (1 - 0.5) = 0.02 adds this order
      // and all later ones at once.
      if (W < 1.0e-4) {
        // An order equal to the previous one has no geometric tail.
        for (int j = -hc; j <= hc; ++j) {
          if (c1(j) != 0.0 && cb(j) != c1(j)) T(j) += cb(j) / (1.0 - cb(j) / c1(j));
        }
        if (r1 != 0.0) G += r != r1 ? r / (1.0 - r / r1) : r;
        series.sent_out(g, boundary_flux(T, hc, dir_grid, cos_weights) - emitted_out);
        break;
      }
    }
    // c2 must take the old c1 before c1 is replaced.
    for (int j = -hc; j <= hc; ++j) {
      c2(j) = c1(j);
      c1(j) = cb(j);
      T(j) += cb(j);
    }
    r2 = r1;
    r1 = r;
    G += r;
    series.sent_out(g, boundary_flux(T, hc, dir_grid, cos_weights) - emitted_out);
    double increment = 0.0;
    for (int j = -hc; j <= hc; ++j) {
      if (std::fabs(T(j)) >= tiny) {
        const double q = std::fabs(cb(j) / T(j));
        if (q > increment) increment = q;
      }
    }
    if (increment < 1.0e-5) break;
    // The test follows the additions, so order max_order + 1 is still included: a max_order of 20
    // ends after g = 21.
    if (!(g <= max_order)) break;
  }

  double flux = 0.0;
  // Stops at hc - 1 because slot hc holds the view direction. T(-j) is the downward radiance at
  // the ground.
  for (int j = 1; j <= hc - 1; ++j) {
    flux += static_cast<double>(dir_grid(j)) * cos_weights(j) * T(-j);
  }
  x(-1) = static_cast<float>(x(-1) + G);
  x(1) = static_cast<float>(x(1) + T(hc));
  x(0) = static_cast<float>(x(0) + flux);
  return true;
}

}  // namespace dov

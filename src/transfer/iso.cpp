/*
 * Computes by successive orders of scattering the light field that a ground of unit radiance in
 * all upward directions sets up in the atmosphere. Both iso overloads go through iso_core, which
 * builds the layers and the scattering kernels, then turns the field of one order into a source
 * and integrates that into the next. All views share one field and one set of Gauss directions,
 * while an IsoView holds what is particular to a view: its slot, its sensor series and its own
 * moment of stopping. The series ends by a geometric tail, a negligible last order or the order
 * limit. Results are added to what the caller's records already hold.
 */
#include "transfer/iso.h"

#include <cmath>
#include <exception>
#include <stdexcept>
#include <vector>

#include "transfer/convergence.h"
#include "transfer/layer_integration.h"
#include "transfer/layering.h"
#include "transfer/os.h"
#include "transfer/view_series.h"

namespace dov {

namespace {

// Sensor radiances and boundary totals below this are left out of the stopping tests, whose ratios
// would otherwise divide by next to nothing.
constexpr double tiny = 1.0e-20;

double flush30(double v) { return std::fabs(v) < 1.0e-30 ? 0.0 : v; }

}  // namespace

namespace {

// One view direction of a call, with its own series state: its sensor value
// and its totals in the slots of a call with this view alone.
struct IsoView {
  explicit IsoView(int hc) : T(-hc, hc) {}
  int slot = 0;
  bool orders_on = true;
  // G is the running sum at the sensor level; r, r1 and r2 are the latest order there and the two
  // before it.
  double G = 0, r = 0, r1 = 0, r2 = 0;
  DynOffsetArray<double> T;
  void stop() { orders_on = false; }
};

// The geometric-series measure of one direction (0 where a value is 0).
double direction_measure(double c, double c1, double c2, double T) {
  if (c2 == 0.0 || c1 == 0.0 || T == 0.0) return 0.0;
  // Compares two successive order ratios, so a purely geometric series gives 0. With c2 = 0.4, c1
  // = 0.1, c = 0.02 and T = 0.5 the ratios are 0.2 and 0.25, and the measure is 0.05 / 0.64 * 0.04
  // = 0.0031, still above the 1e-4 limit.
  const double q = c / c1;
  return std::fabs((q - c1 / c2) / ((1.0 - q) * (1.0 - q)) * c / T);
}

// With vs null there is one view, in slot hc, and sums takes the result; with sums null, vs must
// be given. A failed layering returns false before either is touched.
bool iso_core(int profile_flag, float tau_aer, float tau_ray, float ssa, float tau_aer_p,
              float tau_ray_p, float sensor_height, int n_layers, int half_count, GridRef dir_grid,
              GridRef cos_weights, IsoSums* sums, ViewSynthesis* vs, const ScatteringRecords& rec) {
  const int hc = half_count;
  const int n_views = vs ? vs->count : 1;
  // Views occupy the slots from hc up, mirrored below zero: half_count 25 with 3 views uses 25, 26
  // and 27. The weights need only reach hc, because higher slots receive scattered light but never
  // enter the angular sums.
  const int top = hc + n_views - 1;  // the highest slot
  if (hc < 1 || n_views < 1 || !dir_grid.covers(-top, top) || !cos_weights.covers(-hc, hc)) {
    throw std::invalid_argument("iso: grid arrays do not cover the grid");
  }
  // No solar beam is built here: the cosine given to the layering is unused.
  const Layering layering = build_layers(iso_layering,
                                         {profile_flag, tau_aer, tau_ray, tau_aer_p, tau_ray_p, ssa,
                                          sensor_height, 1.0f, rec.numerics.layer_spacing},
                                         n_layers, rec.aeroprof, rec.dovi_ier, rec.report);
  if (!layering.ok) return false;
  const LayerProfile& bnd = layering.bounds;
  const int nl = layering.n_layers;
  const int plane = layering.plane_level;

  const int n_quad = rec.num_quad.n_quad;
  DynOffsetArray2<double> P(-top, top, -1, legendre_top(n_quad));
  DynOffsetArray<double> P2(-top, top);
  DynOffsetArray2<double> B(0, hc, -top, top);
  kernel(0, hc, top, dir_grid, rec.dovi_polar, rec.num_quad, P2, P, B);
  const double b2 = rayleigh_b2(rec.dovi_del.depol);
  DynOffsetArray2<double> R(-top, top, 0, hc);  // molecular kernel R_0(j, l)
  for (int l = 0; l <= hc; ++l) {
    for (int j = -top; j <= top; ++j) R(j, l) = b2 * P2(j) * P2(l) + 1.0;
  }

  std::vector<IsoView> views(static_cast<std::size_t>(n_views), IsoView(hc));
  for (int v = 0; v < n_views; ++v) views[static_cast<std::size_t>(v)].slot = hc + v;
  // Maps the +-hc of a single-view call onto this view's own slots; other directions are shared
  // and keep their index.
  auto slot_of = [hc](const IsoView& v, int j) {
    return j == hc ? v.slot : j == -hc ? -v.slot : j;
  };

  DynOffsetArray2<double> i_field(-top, top, 0, n_layers);
  DynOffsetArray2<double> J(-top, top, 0, n_layers);
  DynOffsetArray<double> T(-top, top), cb(-top, top), c1(-top, top), c2(-top, top);
  const DynOffsetArray2<double> trans = layer_transmissions(bnd, nl, top, dir_grid);
  // Collects the light leaving the atmosphere: upward directions at the top level 0, downward ones
  // at the ground level nl.
  auto take_boundary = [&](DynOffsetArray<double>& c) {
    for (int j = -top; j <= top; ++j) {
      c(j) = j > 0 ? i_field(j, 0) : j < 0 ? i_field(j, nl) : 0.0;
    }
  };

  // First order: the unit radiance of the ground, attenuated on its way up.
  const double tau_tot = tau_aer + tau_ray;
  for (int j = -top; j <= top; ++j) {
    const double mu = dir_grid(j);
    for (int k = 0; k <= nl; ++k) {
      if (mu > 0.0) {
        // At the ground the value is set to exactly 1, so rounding between tau_tot and the last
        // depth cannot enter. Higher up, tau_tot 0.5, depth 0.2 and mu 0.5 give exp(-0.6) = 0.549.
        i_field(j, k) = k == nl ? 1.0 : std::exp(-(tau_tot - bnd.depth(k)) / mu);
      } else {
        i_field(j, k) = 0.0;
      }
    }
  }
  take_boundary(cb);
  for (int j = -top; j <= top; ++j) {
    c1(j) = cb(j);
    c2(j) = cb(j);
    T(j) = cb(j);
  }
  for (IsoView& v : views) {
    v.G = i_field(v.slot, plane);
    v.r1 = v.G;
    v.r2 = v.G;
  }
  // The energy budget of the orders concerns the scattered light: the first
  // order is the unscattered emission of the ground.
  OrderSeries series("iso");
  const double emitted_out = boundary_flux(T, hc, dir_grid, cos_weights);

  // A budget check: a divergence ends the call with a single view, and the
  // views `affected` of a synthesis (whose own calls would have thrown it).
  auto checked = [&](auto&& check, auto&& affected) { check_views(check, affected, views, vs); };
  auto ordering = [](const IsoView& v) { return v.orders_on; };
  auto any_ordering = [&] { return dov::any_ordering(views); };

  const int max_order = rec.multorder.max_order;
  for (int g = 2; any_ordering(); ++g) {
    for (int k = 0; k <= nl; ++k) {
      const double y = bnd.aer_scat(k);
      const double xr = bnd.ray_share(k);
      for (int j = -top; j <= top; ++j) {
        double sum = 0.0;
        for (int l = 1; l <= hc; ++l) {
          sum += static_cast<double>(cos_weights(l)) *
                 ((y * B(l, j) + xr * R(j, l)) * i_field(l, k) +
                  (y * B(l, -j) + xr * R(-j, l)) * i_field(-l, k));
        }
        J(j, k) = flush30(sum);
      }
    }
    checked([&] { series.source(g, source_energy(J, bnd, nl, hc, cos_weights)); }, ordering);
    // The energy check may have stopped the last active views, and then no further integration is
    // needed.
    if (!any_ordering()) break;
    integrate_layers(J, bnd, trans, nl, hc, top, dir_grid, false, i_field);
    take_boundary(cb);
    for (IsoView& v : views) {
      if (v.orders_on) v.r = i_field(v.slot, plane);
    }

    // Three distinct orders are needed for two ratios, and the first such set exists at order 3.
    if (g >= 3) {
      // Geometric-series test; the per-direction measures and the tail need
      // only non-zero values.
      double W_gauss = 0.0;
      // The view slots are left out of this shared maximum; each view adds its own pair below, so
      // one view cannot delay another.
      for (int j = -(hc - 1); j <= hc - 1; ++j) {
        if (j == 0) continue;
        const double m = direction_measure(cb(j), c1(j), c2(j), T(j));
        if (m > W_gauss) W_gauss = m;
      }
      for (IsoView& v : views) {
        if (!v.orders_on) continue;
        const double r = v.r, r1 = v.r1, r2 = v.r2, G = v.G;
        double W = 0.0;
        if (r2 >= tiny && r1 >= tiny && G >= tiny) {
          W = std::fabs(r / G * (r / r1 - r1 / r2) / ((1.0 - r / r1) * (1.0 - r / r1)));
        }
        if (W_gauss > W) W = W_gauss;
        for (const int j : {-v.slot, v.slot}) {
          const double m = direction_measure(cb(j), c1(j), c2(j), T(j));
          if (m > W) W = m;
        }
        // Negated so that a NaN in W, as from three equal orders at the sensor, keeps the series
        // going.
        if (!(W < 1.0e-4)) continue;
        // An order equal to the previous one has no geometric tail.
        for (int j = -hc; j <= hc; ++j) {
          const int i = slot_of(v, j);
          double t = T(i);
          // T does not yet hold this order, so the tail includes it: cb = 0.02 after c1 = 0.1 adds
          // 0.02 / 0.8 = 0.025, the sum of 0.02, 0.004, 0.0008 and so on.
          if (c1(i) != 0.0 && cb(i) != c1(i)) t += cb(i) / (1.0 - cb(i) / c1(i));
          v.T(j) = t;
        }
        if (r1 != 0.0) v.G += r != r1 ? r / (1.0 - r / r1) : r;
        v.orders_on = false;
        // The closed sum is checked for this view alone, as the others may still be adding orders.
        checked(
            [&] {
              series.sent_out(g, boundary_flux(v.T, hc, dir_grid, cos_weights) - emitted_out);
            },
            [&](const IsoView& u) { return &u == &v; });
      }
      if (!any_ordering()) break;
    }
    for (int j = -top; j <= top; ++j) {
      // c2 must take the old c1 before cb overwrites it.
      c2(j) = c1(j);
      c1(j) = cb(j);
      T(j) += cb(j);
    }
    for (IsoView& v : views) {
      if (!v.orders_on) continue;
      v.r2 = v.r1;
      v.r1 = v.r;
      v.G += v.r;
    }
    checked([&] { series.sent_out(g, boundary_flux(T, hc, dir_grid, cos_weights) - emitted_out); },
            ordering);
    // Largest share of this order in the total over the Gauss directions; an order adding 4e-6 to
    // 0.5 counts as 8e-6 and passes the 1e-5 limit.
    double increment = 0.0;
    for (int j = -(hc - 1); j <= hc - 1; ++j) {
      if (std::fabs(T(j)) >= tiny) {
        const double q = std::fabs(cb(j) / T(j));
        if (q > increment) increment = q;
      }
    }
    for (IsoView& v : views) {
      if (!v.orders_on) continue;
      double own = increment;
      for (const int j : {-v.slot, v.slot}) {
        if (std::fabs(T(j)) >= tiny) {
          const double q = std::fabs(cb(j) / T(j));
          if (q > own) own = q;
        }
      }
      // The limit is tested after the order has been added, so with max_order 20 order 21 is still
      // included.
      if (own < 1.0e-5 || !(g <= max_order)) {
        for (int j = -hc; j <= hc; ++j) v.T(j) = T(slot_of(v, j));
        v.orders_on = false;
      }
    }
  }

  if (sums) {
    const IsoView& v = views[0];
    IsoSums& x = *sums;
    double flux = 0.0;
    for (int j = 1; j <= hc - 1; ++j) {
      // Downward radiance at the ground, weighted by cosine and quadrature weight: the flux the
      // atmosphere sends back to the surface.
      flux += static_cast<double>(dir_grid(j)) * cos_weights(j) * v.T(-j);
    }
    x(-1) = static_cast<float>(x(-1) + v.G);
    x(1) = static_cast<float>(x(1) + v.T(hc));
    x(0) = static_cast<float>(x(0) + flux);
  } else {
    for (int n = 0; n < n_views; ++n) {
      const IsoView& v = views[static_cast<std::size_t>(n)];
      // The field has no azimuth dependence, so one sensor value goes to all entries of the view.
      // With first_azimuth 0, 2, 5 the first view fills entries 0 and 1, the second 2 to 4; the
      // array needs one element more than there are views.
      for (int a = vs->first_azimuth[static_cast<std::size_t>(n)];
           a < vs->first_azimuth[static_cast<std::size_t>(n) + 1]; ++a) {
        float& i = vs->i[static_cast<std::size_t>(a)];
        i = static_cast<float>(i + v.G);
      }
    }
  }
  return true;
}

}  // namespace

// Single view in slot half_count: adds the sensor radiance to x(-1), the ground flux to x(0) and
// the radiance leaving the top along the view to x(1).
bool iso(int profile_flag, float tau_aer, float tau_ray, float ssa, float tau_aer_p,
         float tau_ray_p, float sensor_height, int n_layers, int half_count, GridRef dir_grid,
         GridRef cos_weights, IsoSums& x, const ScatteringRecords& rec) {
  return iso_core(profile_flag, tau_aer, tau_ray, ssa, tau_aer_p, tau_ray_p, sensor_height,
                  n_layers, half_count, dir_grid, cos_weights, &x, nullptr, rec);
}

// Several views in one solve; only their sensor radiances are added, not the flux or the top
// radiance.
bool iso(int profile_flag, float tau_aer, float tau_ray, float ssa, float tau_aer_p,
         float tau_ray_p, float sensor_height, int n_layers, int half_count, GridRef dir_grid,
         GridRef cos_weights, ViewSynthesis& views, const ScatteringRecords& rec) {
  return iso_core(profile_flag, tau_aer, tau_ray, ssa, tau_aer_p, tau_ray_p, sensor_height,
                  n_layers, half_count, dir_grid, cos_weights, nullptr, &views, rec);
}

}  // namespace dov

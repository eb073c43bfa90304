/*
 * Solves the scalar radiative transfer by successive orders of scattering, one Fourier term of the
 * azimuth at a time. For each term the kernels are built, the direct beam gives the first order,
 * and each later order is a source formed from the previous order's field and then integrated
 * through the layers. A view leaves the order loop when its tail can be summed as a geometric
 * series, when an order adds too little, or at the order limit. The single-view and multi-view
 * entry points check their arrays and then share one core, which differs between them mainly in
 * where it writes.
 */
#include "transfer/os.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <vector>

#include "transfer/convergence.h"
#include "transfer/layer_integration.h"
#include "transfer/layering.h"
#include "transfer/os_sources.h"
#include "transfer/view_series.h"
#include "util/constants.h"

namespace dov {

namespace {

// Boundary values not above this are kept out of the ratios below, so that no test divides by a
// vanishing order or total.
constexpr double tiny = 1.0e-20;

double flush30(double v) { return std::fabs(v) < 1.0e-30 ? 0.0 : v; }

}  // namespace

// For depol = 0, d is 0 and the result is 0.5; for depol = 0.0279, d is about 0.01415 and the
// result about 0.4794.
double rayleigh_b2(float depol) {
  const double d = static_cast<double>(depol) / (2.0 - static_cast<double>(depol));
  return 0.5 * (1.0 - d) / (1.0 + 2.0 * d);
}

void check_solver_grid(const SolverGrid& grid, FieldRef field) {
  const int hc = grid.half_count;
  if (hc < 1 || grid.az_count < 1 || !grid.dir_grid.covers(-hc, hc) ||
      !grid.cos_weights.covers(-hc, hc) || !grid.az_grid.covers(1, grid.az_count) ||
      !field.covers(-hc, hc, 1, grid.az_count)) {
    throw std::invalid_argument("solver grid arrays do not cover the grid");
  }
}

// Fills the table for j >= 0 from closed-form starting degrees and an upward recurrence in l, then
// mirrors it to j < 0 by parity and sums the products into B. P keeps what earlier terms left in
// degrees below s - 1, so only degrees from s upward may be read when s > 2.
void kernel(int s, int half_count, int top, GridRef dir_grid, const DoviPolar& dovi_polar,
            const NumQuad& num_quad, DynOffsetArray<double>& P2, DynOffsetArray2<double>& P,
            DynOffsetArray2<double>& B) {
  const int l_last = num_quad.n_quad - 3;  // highest degree of the expansion
  const int hc = half_count;
  for (int j = 0; j <= top; ++j) {
    const double x = dir_grid(j);
    const double sin2 = 1.0 - x * x;
    if (s == 0) {
      P(j, 0) = 1.0;
      P(j, 1) = flush30(x);
      P(j, 2) = flush30((3.0 * x * x - 1.0) / 2.0);
    } else if (s == 1) {
      P(j, 0) = 0.0;
      P(j, 1) = flush30(std::sqrt(sin2 / 2.0));
      P(j, 2) = flush30(P(j, 1) * x * std::sqrt(3.0));
    } else {
      double k_norm = 1.0;
      // For s = 2 the product is 0.5 sqrt(3) x 0.5 sqrt(2), about 0.612, which is the factor
      // sqrt(6) / 4 of sin2 in P(j, 2).
      for (int k = 1; k <= s; ++k) k_norm *= 0.5 * std::sqrt(static_cast<double>(s + k) / k);
      // The first recurrence step, l = s, reads this entry; its factor c is 0 there, but the entry
      // must hold a finite number and not one left by another term.
      P(j, s - 1) = 0.0;
      P(j, s) = flush30(k_norm * std::pow(sin2, s / 2.0));
    }
    // Starts at 2 for s = 0 and 1 because degrees 0 to 2 were set explicitly above; each step
    // writes degree l + 1, so the last one reaches l_last.
    for (int l = s > 2 ? s : 2; l <= l_last - 1; ++l) {
      // The two square roots in 32 bits.
      const double a = std::sqrt(static_cast<float>((l + s + 1) * (l - s + 1)));
      const double c = std::sqrt(static_cast<float>((l + s) * (l - s)));
      const double two_l1 = 2 * l + 1;
      P(j, l + 1) = flush30(two_l1 / a * (x * P(j, l) - c / two_l1 * P(j, l - 1)));
    }
  }
  const int l_first = s > 2 ? s - 1 : 0;
  for (int j = 1; j <= top; ++j) {
    for (int l = l_first; l <= legendre_top(num_quad.n_quad); ++l) {
      P(-j, l) = (l - s) % 2 == 0 ? P(j, l) : -P(j, l);
    }
  }
  // Meaningful for s <= 2 only, the terms in which os_core builds the molecular kernel from it;
  // for larger s, degree 2 lies below the term's first degree.
  for (int j = -top; j <= top; ++j) P2(j) = P(j, 2);
  for (int j = -top; j <= top; ++j) {
    // Nonnegative i is enough: by parity the kernel for (-i, j) equals B(i, -j), which the lane
    // kernels in os_core rely on.
    for (int i = 0; i <= hc; ++i) {
      double sum = 0.0;
      for (int l = s; l <= l_last; ++l) {
        sum += P(i, l) * P(j, l) * static_cast<double>(dovi_polar.coef_beta(l));
      }
      B(i, j) = flush30(sum);
    }
  }
}

void kernel(int s, int half_count, GridRef dir_grid, const DoviPolar& dovi_polar,
            const NumQuad& num_quad, DynOffsetArray<double>& P2, DynOffsetArray2<double>& P,
            DynOffsetArray2<double>& B) {
  kernel(s, half_count, half_count, dir_grid, dovi_polar, num_quad, P2, P, B);
}

namespace {

// One view direction of a call, with what its own series of orders and of
// Fourier terms hold: its totals and Fourier sums in the slots of a call with
// this view alone (the Gauss directions, and the view at +-half_count).
struct OsView {
  explicit OsView(int hc) : T(-hc, hc), F(-hc, hc) {}
  int slot = 0;            // its slot in the call's grid
  bool terms_on = true;    // its Fourier series goes on
  bool orders_on = false;  // the orders of the current term go on for it
  // Radiance at the sensor boundary in the view's direction: G sums the orders of the current
  // term, r is the newest order, r1 and r2 the two before it.
  double G = 0, r = 0, r1 = 0, r2 = 0;
  // T holds the current term's boundary totals, F the sum of T over the terms so far, weighted but
  // without the azimuth cosine; F serves only to decide when the Fourier series ends.
  DynOffsetArray<double> T, F;
  // Clears both flags because orders_on is set again from terms_on at the start of each term;
  // clearing it alone would bring the view back.
  void stop() { orders_on = terms_on = false; }
};

// The geometric-series measure of one direction's boundary values: the
// relative change of the tail the last two orders imply (0 where a value
// is not above tiny).
double direction_measure(double c, double c1, double c2, double T) {
  // Written as a negated conjunction so that a NaN value also gives 0.
  if (!(c2 > tiny && c1 > tiny && T > tiny)) return 0.0;
  // The measure is 0 when successive ratios agree. With c2 = 0.04, c1 = 0.02, c = 0.0101 and T =
  // 0.1, the ratios are 0.505 and 0.5 and the measure is about 0.0021, still above the 1.0E-04
  // that ends the orders.
  const double q = c / c1;
  return std::fabs((q - c1 / c2) / ((1.0 - q) * (1.0 - q)) * c / T);
}

// The core of os for `views` (one with a full field, or those of a
// ViewSynthesis). `field` and `rel_azimuth`: the single view's outputs.
bool os_core(int profile_flag, float tau_aer, float tau_ray, float ssa, float tau_aer_p,
             float tau_ray_p, float sensor_height, float rel_azimuth, int n_layers,
             const SolverGrid& grid, FieldRef* field, ViewSynthesis* vs,
             const ScatteringRecords& rec) {
  const int hc = grid.half_count;
  const int n_views = vs ? vs->count : 1;
  // Views take slots hc, hc + 1, ... and their mirrors: with hc = 25 and three views, slots 25 to
  // 27 and top = 27.
  const int top = hc + n_views - 1;  // the highest slot
  const int n_az = grid.az_count;
  const GridRef& dir_grid = grid.dir_grid;
  const GridRef& cos_weights = grid.cos_weights;
  const GridRef& az_grid = grid.az_grid;
  const float mu_s = -dir_grid(0);

  const Layering layering = build_layers(os_layering,
                                         {profile_flag, tau_aer, tau_ray, tau_aer_p, tau_ray_p, ssa,
                                          sensor_height, mu_s, rec.numerics.layer_spacing},
                                         n_layers, rec.aeroprof, rec.dovi_ier, rec.report);
  // This return must stay ahead of the zeroing below, so that the outputs keep their contents on a
  // layering error.
  if (!layering.ok) return false;
  const LayerProfile& bnd = layering.bounds;
  // May be one less than n_layers when a plane reuses a boundary: arrays are sized with n_layers,
  // but loops and the ground boundary must use nl.
  const int nl = layering.n_layers;
  const int plane = layering.plane_level;

  if (field) {
    for (int k = 1; k <= n_az; ++k) {
      for (int j = -hc; j <= hc; ++j) (*field)(j, k) = 0.0f;
    }
  } else {
    std::fill(vs->i.begin(), vs->i.end(), 0.0f);
  }
  const int n_quad = rec.num_quad.n_quad;
  // With the sun at the zenith the functions for s > 0 vanish in the solar direction, so there is
  // no first order and the azimuth-independent term is the whole solution.
  const int s_max = std::fabs(mu_s - 1.0f) < 1.0e-6f ? 0 : n_quad - 3;
  if (s_max < 0) return true;

  std::vector<OsView> views(static_cast<std::size_t>(n_views), OsView(hc));
  for (int v = 0; v < n_views; ++v) views[static_cast<std::size_t>(v)].slot = hc + v;
  // A view's own slots in its single call's numbering.
  auto slot_of = [hc](const OsView& v, int j) { return j == hc ? v.slot : j == -hc ? -v.slot : j; };

  // Work arrays, once per call.
  DynOffsetArray2<double> P(-top, top, -1, legendre_top(n_quad));
  DynOffsetArray<double> P2(-top, top);
  DynOffsetArray2<double> B(0, hc, -top, top);
  DynOffsetArray2<double> R(-top, top, 0, hc);  // molecular kernel R_s(j, l)
  DynOffsetArray2<double> i_field(-top, top, 0, n_layers);
  DynOffsetArray2<double> J(-top, top, 0, n_layers);
  DynOffsetArray<double> T(-top, top), cb(-top, top), c1(-top, top), c2(-top, top);
  const DynOffsetArray2<double> trans = layer_transmissions(bnd, nl, top, dir_grid);
  // The kernels of the term by lane, for the sources of all directions at once.
  OsLaneKernels lanes(hc, top);
  std::vector<double> sums(static_cast<std::size_t>(lanes.width()));
  std::vector<double> w_l(static_cast<std::size_t>(hc)), i_p(w_l), i_m(w_l);
  // The last weight belongs to the view slot. It is 0 on grids from fill_direction_grid, so a view
  // receives scattered light without feeding the sources, and many views can share one set of
  // Gauss directions.
  for (int l = 1; l <= hc; ++l) w_l[static_cast<std::size_t>(l - 1)] = cos_weights(l);

  const double b2 = rayleigh_b2(rec.dovi_del.depol);
  const int max_order = rec.multorder.max_order;

  // Boundary values of an order: upward at the top, downward at the ground.
  auto take_boundary = [&](DynOffsetArray<double>& c) {
    for (int j = -top; j <= top; ++j) {
      // Slot 0 is the solar direction, not a diffuse one; its 0 here keeps it out of the
      // convergence tests and the synthesis.
      c(j) = j > 0 ? i_field(j, 0) : j < 0 ? i_field(j, nl) : 0.0;
    }
  };
  // A budget check of the orders: a divergence ends the call with a single
  // view, and the views `affected` of a synthesis (whose own calls would
  // have thrown it).
  auto checked = [&](auto&& check, auto&& affected) { check_views(check, affected, views, vs); };
  auto ordering = [](const OsView& v) { return v.orders_on; };
  auto any_ordering = [&] { return dov::any_ordering(views); };

  for (int s = 0;; ++s) {
    kernel(s, hc, top, dir_grid, rec.dovi_polar, rec.num_quad, P2, P, B);
    // The molecular phase function ends at degree 2, so it contributes nothing to terms beyond s =
    // 2.
    const bool molecular = s <= 2;
    const double delta = s == 0 ? 1.0 : 0.0;
    if (molecular) {
      for (int l = 0; l <= hc; ++l) {
        for (int j = -top; j <= top; ++j) R(j, l) = b2 * P2(j) * P2(l) + delta;
      }
    }
    for (int l = 1; l <= hc; ++l) {
      for (int j = -top; j <= top; ++j) {
        lanes.at(0, l, j) = B(l, j);
        // The reversed direction stands for light arriving along -l, so the sums need only
        // positive l for both hemispheres.
        lanes.at(1, l, j) = B(l, -j);
        if (molecular) {
          lanes.at(2, l, j) = R(j, l);
          lanes.at(3, l, j) = R(-j, l);
        }
      }
    }
    T.fill(0.0);
    for (OsView& v : views) v.orders_on = v.terms_on;
    // The azimuth-independent term carries the energy budget of the orders.
    const bool watched = s == 0;
    OrderSeries series("os");

    // First order: the direct beam scattered at every boundary.
    for (int k = 0; k <= nl; ++k) {
      const double y = bnd.aer_scat(k);
      const double x = bnd.ray_share(k);
      for (int j = -top; j <= top; ++j) {
        const double r = molecular ? R(j, 0) : 0.0;
        // Index 0 of the kernels is the solar direction, so this is the beam scattered once into
        // direction j, by aerosol and by molecules.
        J(j, k) = (y * B(0, j) + x * r) * bnd.beam(k);
      }
    }
    if (watched) {
      checked([&] { series.source(1, source_energy(J, bnd, nl, hc, cos_weights)); }, ordering);
    }
    integrate_layers(J, bnd, trans, nl, hc, top, dir_grid, false, i_field);
    take_boundary(cb);
    // With only one order known, both history slots start from it; they hold two different orders
    // only after order 2 has been shifted in.
    for (int j = -top; j <= top; ++j) {
      c1(j) = cb(j);
      c2(j) = cb(j);
      T(j) = cb(j);
    }
    for (OsView& v : views) {
      v.G = i_field(v.slot, plane);
      v.r1 = v.G;
      v.r2 = v.G;
    }

    for (int g = 2; any_ordering(); ++g) {
      // Source of order g from the field of order g-1.
      for (int k = 0; k <= nl; ++k) {
        for (int l = 1; l <= hc; ++l) {
          i_p[static_cast<std::size_t>(l - 1)] = i_field(l, k);
          i_m[static_cast<std::size_t>(l - 1)] = i_field(-l, k);
        }
        os_boundary_sums(lanes, molecular, bnd.aer_scat(k), bnd.ray_share(k), w_l.data(),
                         i_p.data(), i_m.data(), sums.data());
        for (int j = -top; j <= top; ++j) {
          J(j, k) = flush30(sums[static_cast<std::size_t>(j + top)]);
        }
      }
      if (watched) {
        checked([&] { series.source(g, source_energy(J, bnd, nl, hc, cos_weights)); }, ordering);
        if (!any_ordering()) break;
      }
      integrate_layers(J, bnd, trans, nl, hc, top, dir_grid, true, i_field);
      take_boundary(cb);
      for (OsView& v : views) {
        if (v.orders_on) v.r = i_field(v.slot, plane);
      }

      // Order 3 is the first with three distinct orders to compare, which the ratio test needs.
      if (g >= 3) {
        // The measure over the Gauss directions, shared; each view adds its
        // sensor value and its own slots.
        double W_gauss = 0.0;
        for (int j = -(hc - 1); j <= hc - 1; ++j) {
          if (j == 0) continue;
          const double m = direction_measure(cb(j), c1(j), c2(j), T(j));
          if (m > W_gauss) W_gauss = m;
        }
        for (OsView& v : views) {
          if (!v.orders_on) continue;
          double W = 0.0;
          const double r = v.r, r1 = v.r1, r2 = v.r2, G = v.G;
          if (r2 >= tiny && r1 >= tiny && G >= tiny) {
            W = std::fabs(r / G * (r / r1 - r1 / r2) / ((1.0 - r / r1) * (1.0 - r / r1)));
          }
          if (W_gauss > W) W = W_gauss;
          for (const int j : {-v.slot, v.slot}) {
            const double m = direction_measure(cb(j), c1(j), c2(j), T(j));
            if (m > W) W = m;
          }
          // Negated so that a NaN sensor measure, as from r = r1 = r2 (0 / 0), lets the orders go
          // on instead of closing the series.
          if (!(W < 1.0e-4)) continue;
          // The remaining orders summed as a geometric series.
          for (int j = -hc; j <= hc; ++j) {
            const int i = slot_of(v, j);
            double t = T(i);
            // T still ends at order g - 1, so the added tail includes order g: with c1 = 0.02 and
            // cb = 0.01 it adds 0.01 / (1 - 0.5) = 0.02. The result goes to the view's own T
            // because the shared one keeps growing for the other views.
            if (c1(i) > tiny && std::fabs(cb(i) - c1(i)) > tiny) t += cb(i) / (1.0 - cb(i) / c1(i));
            v.T(j) = t;
          }
          if (r1 >= tiny) v.G += std::fabs(r - r1) >= tiny ? r / (1.0 - r / r1) : r;
          v.orders_on = false;
          if (watched) {
            checked([&] { series.sent_out(g, boundary_flux(v.T, hc, dir_grid, cos_weights)); },
                    [&](const OsView& u) { return &u == &v; });
          }
        }
        if (!any_ordering()) break;
      }
      for (int j = -top; j <= top; ++j) {
        // The shift must run from oldest to newest, and T takes the order only now because the
        // measure above compares against the total without it.
        c2(j) = c1(j);
        c1(j) = cb(j);
        T(j) += cb(j);
      }
      for (OsView& v : views) {
        if (!v.orders_on) continue;
        v.r2 = v.r1;
        v.r1 = v.r;
        v.G += v.r;
      }
      if (watched) {
        checked([&] { series.sent_out(g, boundary_flux(T, hc, dir_grid, cos_weights)); }, ordering);
      }
      // Second way out: the order's largest share of the running total, found once for the Gauss
      // directions and then widened by each view's own slots.
      double increment = 0.0;
      for (int j = -(hc - 1); j <= hc - 1; ++j) {
        if (std::fabs(T(j)) >= tiny) {
          const double q = std::fabs(cb(j) / T(j));
          if (q > increment) increment = q;
        }
      }
      for (OsView& v : views) {
        if (!v.orders_on) continue;
        double own = increment;
        for (const int j : {-v.slot, v.slot}) {
          if (std::fabs(T(j)) >= tiny) {
            const double q = std::fabs(cb(j) / T(j));
            if (q > own) own = q;
          }
        }
        // The limit is tested after order g has been added, so max_order = 20 lets order 21 into
        // the total before stopping. No geometric tail is added on this path.
        if (own < 1.0e-5 || !(g <= max_order)) {
          for (int j = -hc; j <= hc; ++j) v.T(j) = T(slot_of(v, j));
          v.orders_on = false;
        }
      }
    }

    // Fourier synthesis; angles and their cosines in 32 bits.
    const double w = s == 0 ? 1.0 : 2.0;
    const float fs = static_cast<float>(s);
    bool more = false;
    for (int n = 0; n < n_views; ++n) {
      OsView& v = views[static_cast<std::size_t>(n)];
      if (!v.terms_on) continue;
      for (int j = -hc; j <= hc; ++j) v.F(j) += w * v.T(j);
      if (field) {
        FieldRef& rad_field = *field;
        for (int k = 1; k <= n_az; ++k) {
          const double cos_down = std::cos(fs * az_grid(k));
          const double cos_up = std::cos(fs * (az_grid(k) + pi));
          for (int j = -(hc - 1); j <= hc - 1; ++j) {
            const double c = j <= 0 ? cos_down : cos_up;
            rad_field(j, k) = static_cast<float>(rad_field(j, k) + w * v.T(j) * c);
          }
        }
        // Only the azimuth-independent term contributes to the flux, since the others average to
        // zero around the azimuth.
        if (s == 0) {
          double flux = 0.0;
          for (int j = 1; j <= hc - 1; ++j) {
            flux += static_cast<double>(dir_grid(j)) * cos_weights(j) * v.T(-j);
          }
          rad_field(0, 1) = static_cast<float>(rad_field(0, 1) + flux);
        }
        const double cos_view = std::cos(fs * (rel_azimuth + pi));
        rad_field(hc, 1) = static_cast<float>(rad_field(hc, 1) + w * v.T(hc) * cos_view);
        // The downward view slot is not reported: its place in the output carries the upward
        // radiance at the sensor boundary, taken from G.
        rad_field(-hc, 1) = static_cast<float>(rad_field(-hc, 1) + w * v.G * cos_view);
      } else {
        // Azimuths of view n run from first_azimuth[n] up to, not including, first_azimuth[n + 1];
        // equal entries mean the view has none.
        for (int a = vs->first_azimuth[static_cast<std::size_t>(n)];
             a < vs->first_azimuth[static_cast<std::size_t>(n) + 1]; ++a) {
          const double cos_view = std::cos(fs * (vs->azimuth[static_cast<std::size_t>(a)] + pi));
          float& i = vs->i[static_cast<std::size_t>(a)];
          i = static_cast<float>(i + w * v.G * cos_view);
        }
      }

      double U = 0.0;
      for (int j = -hc; j <= hc; ++j) {
        if (std::fabs(v.F(j)) >= tiny) {
          const double q = std::fabs(v.T(j) / v.F(j));
          if (q > U) U = q;
        }
      }
      // At s = 0, T equals F, so U is 1 and the series goes on unless the field is zero. Later, T
      // = 0.002 against F = 4 gives 0.0005 and ends it if no direction changes more.
      v.terms_on = U > 0.001 && s + 1 <= s_max;
      more = more || v.terms_on;
    }
    if (!more) break;
  }
  return true;
}

}  // namespace

bool os(int profile_flag, float tau_aer, float tau_ray, float ssa, float tau_aer_p, float tau_ray_p,
        float sensor_height, float rel_azimuth, int n_layers, const SolverGrid& grid,
        FieldRef rad_field, const ScatteringRecords& rec) {
  check_solver_grid(grid, rad_field);
  return os_core(profile_flag, tau_aer, tau_ray, ssa, tau_aer_p, tau_ray_p, sensor_height,
                 rel_azimuth, n_layers, grid, &rad_field, nullptr, rec);
}

bool os(int profile_flag, float tau_aer, float tau_ray, float ssa, float tau_aer_p, float tau_ray_p,
        float sensor_height, int n_layers, const SolverGrid& grid, ViewSynthesis& views,
        const ScatteringRecords& rec) {
  check_view_grid(grid, views);
  // The 0.0f fills the rel_azimuth argument, which the core reads only when it has a full field;
  // here the azimuths come from the views.
  return os_core(profile_flag, tau_aer, tau_ray, ssa, tau_aer_p, tau_ray_p, sensor_height, 0.0f,
                 n_layers, grid, nullptr, &views, rec);
}

void check_view_grid(const SolverGrid& grid, const ViewSynthesis& views) {
  const int hc = grid.half_count;
  const int top = hc + views.count - 1;
  const std::size_t n_az = views.azimuth.size();
  // The weights need to reach only +-hc, as view slots beyond it never enter a quadrature, while
  // the cosines must cover each view slot.
  bool ok = hc >= 1 && views.count >= 1 && grid.az_count >= 1 && grid.dir_grid.covers(-top, top) &&
            grid.cos_weights.covers(-hc, hc) && grid.az_grid.covers(1, grid.az_count) &&
            views.first_azimuth.size() == static_cast<std::size_t>(views.count) + 1 &&
            views.i.size() == n_az && views.q.size() == n_az && views.u.size() == n_az &&
            views.failure.size() == static_cast<std::size_t>(views.count);
  // Testing ok in the loop condition keeps first_azimuth from being indexed when its size was
  // already found wrong.
  for (int v = 0; ok && v < views.count; ++v) {
    const int a = views.first_azimuth[static_cast<std::size_t>(v)];
    const int b = views.first_azimuth[static_cast<std::size_t>(v) + 1];
    ok = a >= 0 && a <= b && static_cast<std::size_t>(b) <= n_az;
  }
  if (!ok) throw std::invalid_argument("solver views do not match the grid");
}

}  // namespace dov

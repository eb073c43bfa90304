/*
 * Solves the scalar radiative transfer one azimuthal Fourier term at a time. For each term, kernel
 * tabulates the Legendre functions and the aerosol kernel; os then scatters the direct beam once
 * and repeatedly turns the field of one order into the source of the next, integrating it through
 * the layers. Boundary values are summed into T and the sensor value into G until the tail is
 * geometric or negligible. These sums restart with each term, while F and rad_field accumulate
 * across terms, so the grid check, the layering and the clearing of rad_field come first.
 */
#include "transfer/os.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "transfer/convergence.h"
#include "transfer/layer_integration.h"
#include "transfer/layering.h"
#include "transfer/os_sources.h"
#include "util/constants.h"

namespace dov {

namespace {

// Values below this are kept out of the denominators of the ratio tests in os.
constexpr double tiny = 1.0e-20;

// A NaN fails the comparison and passes through unchanged instead of turning into 0.
double flush30(double v) { return std::fabs(v) < 1.0e-30 ? 0.0 : v; }

}  // namespace

double rayleigh_b2(float depol) {
  // depol = 0 gives d = 0 and b2 = 0.5; depol = 1 gives d = 1 and b2 = 0, which leaves only the
  // isotropic part of the molecular kernel.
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

// Directions j >= 0 are built by upward recurrence in l, and negative j follow by parity. P is not
// cleared between calls, so degrees below s - 1 can still hold an earlier term.
void kernel(int s, int half_count, GridRef dir_grid, const DoviPolar& dovi_polar,
            const NumQuad& num_quad, DynOffsetArray<double>& P2, DynOffsetArray2<double>& P,
            DynOffsetArray2<double>& B) {
  const int l_last = num_quad.n_quad - 3;  // highest degree of the expansion
  const int hc = half_count;
  for (int j = 0; j <= hc; ++j) {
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
      // For s = 2 the product is 0.866 x 0.707 = 0.612, so P(j, 2) = 0.612 (1 - x^2).
      for (int k = 1; k <= s; ++k) k_norm *= 0.5 * std::sqrt(static_cast<double>(s + k) / k);
      // Both the recurrence at l = s and the mirroring read degree s - 1. At s = 3 this zero is
      // also P(j, 2).
      P(j, s - 1) = 0.0;
      P(j, s) = flush30(k_norm * std::pow(sin2, s / 2.0));
    }
    // For s = 0 and l = 2, a = 3 and c = 2, giving P3 = 5/3 (x P2 - 2/5 P1). The loop is empty
    // when l_last is 2 or less.
    for (int l = s > 2 ? s : 2; l <= l_last - 1; ++l) {
      // The two square roots in 32 bits.
      const double a = std::sqrt(static_cast<float>((l + s + 1) * (l - s + 1)));
      const double c = std::sqrt(static_cast<float>((l + s) * (l - s)));
      const double two_l1 = 2 * l + 1;
      P(j, l + 1) = flush30(two_l1 / a * (x * P(j, l) - c / two_l1 * P(j, l - 1)));
    }
  }
  const int l_first = s > 2 ? s - 1 : 0;
  for (int j = 1; j <= hc; ++j) {
    for (int l = l_first; l <= legendre_top(num_quad.n_quad); ++l) {
      // For l = 0, s = 1 the remainder is -1, which still counts as odd here.
      P(-j, l) = (l - s) % 2 == 0 ? P(j, l) : -P(j, l);
    }
  }
  for (int j = -hc; j <= hc; ++j) P2(j) = P(j, 2);
  for (int j = -hc; j <= hc; ++j) {
    // Rows of negative i need no storage: by parity B(-i, j) equals B(i, -j), which is how os gets
    // the kernel for light travelling along -l.
    for (int i = 0; i <= hc; ++i) {
      double sum = 0.0;
      for (int l = s; l <= l_last; ++l) {
        sum += P(i, l) * P(j, l) * static_cast<double>(dovi_polar.coef_beta(l));
      }
      B(i, j) = flush30(sum);
    }
  }
}

bool os(int profile_flag, float tau_aer, float tau_ray, float ssa, float tau_aer_p, float tau_ray_p,
        float sensor_height, float rel_azimuth, int n_layers, const SolverGrid& grid,
        FieldRef rad_field, const ScatteringRecords& rec) {
  check_solver_grid(grid, rad_field);
  const int hc = grid.half_count;
  const int n_az = grid.az_count;
  const GridRef& dir_grid = grid.dir_grid;
  const GridRef& cos_weights = grid.cos_weights;
  const GridRef& az_grid = grid.az_grid;
  const float mu_s = -dir_grid(0);

  const Layering layering = build_layers(os_layering,
                                         {profile_flag, tau_aer, tau_ray, tau_aer_p, tau_ray_p, ssa,
                                          sensor_height, mu_s, rec.numerics.layer_spacing},
                                         n_layers, rec.aeroprof, rec.dovi_ier, rec.report);
  if (!layering.ok) return false;
  const LayerProfile& bnd = layering.bounds;
  const int nl = layering.n_layers;
  const int plane = layering.plane_level;

  for (int k = 1; k <= n_az; ++k) {
    for (int j = -hc; j <= hc; ++j) rad_field(j, k) = 0.0f;
  }
  const int n_quad = rec.num_quad.n_quad;
  // With the sun at the zenith sin2 is 0 for the beam direction, so its functions vanish for s > 0
  // and term 0 is the whole solution.
  const int s_max = std::fabs(mu_s - 1.0f) < 1.0e-6f ? 0 : n_quad - 3;
  if (s_max < 0) return true;

  // Work arrays, once per call.
  DynOffsetArray2<double> P(-hc, hc, -1, legendre_top(n_quad));
  DynOffsetArray<double> P2(-hc, hc);
  DynOffsetArray2<double> B(0, hc, -hc, hc);
  DynOffsetArray2<double> R(-hc, hc, 0, hc);  // molecular kernel R_s(j, l)
  DynOffsetArray2<double> i_field(-hc, hc, 0, n_layers);
  DynOffsetArray2<double> J(-hc, hc, 0, n_layers);
  DynOffsetArray<double> T(-hc, hc), cb(-hc, hc), c1(-hc, hc), c2(-hc, hc), F(-hc, hc);
  const DynOffsetArray2<double> trans = layer_transmissions(bnd, nl, hc, dir_grid);
  // The kernels of the term by lane, for the sources of all directions at once.
  OsLaneKernels lanes(hc);
  // Sized to the padded width, because whole groups of four are written: half_count = 5 has 11
  // directions but needs 12 values.
  std::vector<double> sums(static_cast<std::size_t>(lanes.width()));
  std::vector<double> w_l(static_cast<std::size_t>(hc)), i_p(w_l), i_m(w_l);
  for (int l = 1; l <= hc; ++l) w_l[static_cast<std::size_t>(l - 1)] = cos_weights(l);

  const double b2 = rayleigh_b2(rec.dovi_del.depol);
  const int max_order = rec.multorder.max_order;

  // Boundary values of an order: upward at the top, downward at the ground.
  auto take_boundary = [&](DynOffsetArray<double>& c) {
    for (int j = -hc; j <= hc; ++j) {
      // Direction 0 is the solar beam, not diffuse light; holding it at 0 keeps T(0) at 0 through
      // the orders.
      c(j) = j > 0 ? i_field(j, 0) : j < 0 ? i_field(j, nl) : 0.0;
    }
  };

  for (int s = 0;; ++s) {
    kernel(s, hc, dir_grid, rec.dovi_polar, rec.num_quad, P2, P, B);
    const bool molecular = s <= 2;
    // The isotropic part of molecular scattering does not depend on azimuth, so it enters term 0
    // alone.
    const double delta = s == 0 ? 1.0 : 0.0;
    if (molecular) {
      for (int l = 0; l <= hc; ++l) {
        for (int j = -hc; j <= hc; ++j) R(j, l) = b2 * P2(j) * P2(l) + delta;
      }
    }
    for (int l = 1; l <= hc; ++l) {
      for (int j = -hc; j <= hc; ++j) {
        lanes.at(0, l, j) = B(l, j);
        lanes.at(1, l, j) = B(l, -j);
        // Above s = 2 views 2 and 3 keep stale values, which is harmless only because molecular =
        // false stops them being read.
        if (molecular) {
          lanes.at(2, l, j) = R(j, l);
          lanes.at(3, l, j) = R(-j, l);
        }
      }
    }
    T.fill(0.0);
    // The azimuth-independent term carries the energy budget of the orders.
    const bool watched = s == 0;
    OrderSeries series("os");

    // First order: the direct beam scattered at every boundary.
    for (int k = 0; k <= nl; ++k) {
      const double y = bnd.aer_scat(k);
      const double x = bnd.ray_share(k);
      for (int j = -hc; j <= hc; ++j) {
        const double r = molecular ? R(j, 0) : 0.0;
        J(j, k) = (y * B(0, j) + x * r) * bnd.beam(k);
      }
    }
    if (watched) series.source(1, source_energy(J, bnd, nl, hc, cos_weights));
    integrate_layers(J, bnd, trans, nl, hc, dir_grid, false, i_field);
    take_boundary(cb);
    // c1 and c2 both start as order 1. The shift after order 2 makes them orders 2 and 1, so from
    // g = 3 the two successive ratios are real ones.
    for (int j = -hc; j <= hc; ++j) {
      c1(j) = cb(j);
      c2(j) = cb(j);
      T(j) = cb(j);
    }
    double G = i_field(hc, plane);
    double r1 = G, r2 = G;

    for (int g = 2;; ++g) {
      // Source of order g from the field of order g-1.
      for (int k = 0; k <= nl; ++k) {
        for (int l = 1; l <= hc; ++l) {
          i_p[static_cast<std::size_t>(l - 1)] = i_field(l, k);
          i_m[static_cast<std::size_t>(l - 1)] = i_field(-l, k);
        }
        os_boundary_sums(lanes, molecular, bnd.aer_scat(k), bnd.ray_share(k), w_l.data(),
                         i_p.data(), i_m.data(), sums.data());
        for (int j = -hc; j <= hc; ++j) J(j, k) = flush30(sums[static_cast<std::size_t>(j + hc)]);
      }
      if (watched) series.source(g, source_energy(J, bnd, nl, hc, cos_weights));
      integrate_layers(J, bnd, trans, nl, hc, dir_grid, true, i_field);
      take_boundary(cb);
      const double r = i_field(hc, plane);

      if (g >= 3) {
        double W = 0.0;
        if (r2 >= tiny && r1 >= tiny && G >= tiny) {
          W = std::fabs(r / G * (r / r1 - r1 / r2) / ((1.0 - r / r1) * (1.0 - r / r1)));
        }
        for (int j = -hc; j <= hc; ++j) {
          if (j == 0 || !(c2(j) > tiny && c1(j) > tiny && T(j) > tiny)) continue;
          const double q = cb(j) / c1(j);
          // Compares the last two order ratios, scaled by the weight of the current order. With c2
          // = 0.04, c1 = 0.01, cb = 0.0026 and T = 0.05, q is 0.26 against 0.25 before, so m =
          // 0.01 / 0.5476 x 0.052 = 9.5E-4 and another order is run.
          const double m = std::fabs((q - c1(j) / c2(j)) / ((1.0 - q) * (1.0 - q)) * cb(j) / T(j));
          if (m > W) W = m;
        }
        if (W < 1.0e-4) {
          // The remaining orders summed as a geometric series.
          for (int j = -hc; j <= hc; ++j) {
            // T does not yet hold the current order, and the closed sum includes it: c1 = 0.01 and
            // cb = 0.005 add 0.005 / 0.5 = 0.01. The break then skips the normal update, which
            // would count cb twice. The guard keeps both denominators away from 0.
            if (c1(j) > tiny && std::fabs(cb(j) - c1(j)) > tiny) {
              T(j) += cb(j) / (1.0 - cb(j) / c1(j));
            }
          }
          if (r1 >= tiny) G += std::fabs(r - r1) >= tiny ? r / (1.0 - r / r1) : r;
          if (watched) series.sent_out(g, boundary_flux(T, hc, dir_grid, cos_weights));
          break;
        }
      }
      for (int j = -hc; j <= hc; ++j) {
        // c2 must take the old c1 before c1 is overwritten.
        c2(j) = c1(j);
        c1(j) = cb(j);
        T(j) += cb(j);
      }
      r2 = r1;
      r1 = r;
      G += r;
      if (watched) series.sent_out(g, boundary_flux(T, hc, dir_grid, cos_weights));
      double increment = 0.0;
      for (int j = -hc; j <= hc; ++j) {
        if (std::fabs(T(j)) >= tiny) {
          const double q = std::fabs(cb(j) / T(j));
          if (q > increment) increment = q;
        }
      }
      if (increment < 1.0e-5) break;
      // Tested after order g has been added, so max_order = 20 ends with order 21, and order 2 is
      // computed whatever the limit.
      if (!(g <= max_order)) break;
    }

    // Fourier synthesis; angles and their cosines in 32 bits.
    const double w = s == 0 ? 1.0 : 2.0;
    const float fs = static_cast<float>(s);
    // F keeps the weighted sum over terms, against which the stopping test below measures the
    // newest term.
    for (int j = -hc; j <= hc; ++j) F(j) += w * T(j);
    for (int k = 1; k <= n_az; ++k) {
      const double cos_down = std::cos(fs * az_grid(k));
      const double cos_up = std::cos(fs * (az_grid(k) + pi));
      // Directions +-hc are left out because their slots at azimuth 1 hold the view-direction
      // results written below.
      for (int j = -(hc - 1); j <= hc - 1; ++j) {
        const double c = j <= 0 ? cos_down : cos_up;
        rad_field(j, k) = static_cast<float>(rad_field(j, k) + w * T(j) * c);
      }
    }
    if (s == 0) {
      double flux = 0.0;
      // Terms with s > 0 average to zero over azimuth, so the flux needs term 0 only.
      for (int j = 1; j <= hc - 1; ++j) {
        flux += static_cast<double>(dir_grid(j)) * cos_weights(j) * T(-j);
      }
      rad_field(0, 1) = static_cast<float>(rad_field(0, 1) + flux);
    }
    const double cos_view = std::cos(fs * (rel_azimuth + pi));
    rad_field(hc, 1) = static_cast<float>(rad_field(hc, 1) + w * T(hc) * cos_view);
    // Index -hc takes the upward sensor value G, not the downward radiance T(-hc).
    rad_field(-hc, 1) = static_cast<float>(rad_field(-hc, 1) + w * G * cos_view);

    double U = 0.0;
    for (int j = -hc; j <= hc; ++j) {
      if (std::fabs(F(j)) >= tiny) {
        const double q = std::fabs(T(j) / F(j));
        if (q > U) U = q;
      }
    }
    // After term 0, F equals T and U is 1 wherever there is signal, so term 1 follows unless s_max
    // is 0.
    if (!(U > 0.001 && s + 1 <= s_max)) break;
  }
  return true;
}

}  // namespace dov

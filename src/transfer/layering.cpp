#include "transfer/layering.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace dov {

namespace {

// The level of step g of the profile walk: 300 - g x 1.0E-04 km, rounded to
// 32 bits.
double walk_level(long g) {
  return static_cast<double>(static_cast<float>(300.0 - static_cast<double>(g) * 1.0e-4));
}

void copy_boundary(LayerProfile& b, int from, int to) {
  b.depth(to) = b.depth(from);
  b.beam(to) = b.beam(from);
  b.ray_share(to) = b.ray_share(from);
  b.aer_scat(to) = b.aer_scat(from);
  b.z_bnd(to) = b.z_bnd(from);
}

}  // namespace

double depth_fraction(LayerSpacing spacing, int m, int n) {
  const double t = static_cast<double>(m) / n;
  if (spacing == LayerSpacing::equal_depth) return t;
  if (m >= n) return 1.0;
  return 1.0 - std::cos(1.5707963267948966 * t);
}

bool discre(double tau_aer, double h_aer, double tau_ray, double h_ray_km, int it, int n,
            double depth_prev, double share_prev, double z_top_km, double z_bottom_km,
            double& z_out, DoviIer& ier, Report& report, LayerSpacing spacing) {
  if (h_aer >= 7.0) {
    print_error(ier, report, "check aerosol measurements or plane altitude");
    return false;
  }
  double dt =
      it == 0 ? 1.0e-17 : 2.0 * (tau_aer + tau_ray - depth_prev) / static_cast<float>(n - it + 1);
  const double tol = static_cast<double>(1.0e-5f);
  const bool clustered = spacing == LayerSpacing::top_clustered && it > 0;
  if (clustered) {
    const double step = (tau_aer + tau_ray) * depth_fraction(spacing, it, n) - depth_prev;
    if (step > 0.0) dt = 2.0 * step;
  }
  // More bisection steps than this cannot move a 64-bit midpoint on [0, 300]:
  // a target out of reach then takes the last midpoint instead of looping.
  constexpr int max_bisections = 200;
  for (;;) {
    dt = dt / 2.0;
    const double y_target = depth_prev + dt;
    // A step no larger than the tolerance cannot be resolved by it: the first
    // midpoint within the tolerance of the target (150 km, at a depth near 0)
    // would be taken, at or above the previous boundary. The bisection then
    // places such a step within 0.1 % of itself, as for thin clustered layers.
    const bool fine = clustered || (it > 0 && dt <= tol);
    const double tol_step = fine ? std::min(tol, 1.0e-3 * dt) : tol;
    double lo = z_bottom_km;
    double hi = z_top_km;
    double z = 0.0;
    for (int k = 0; k < max_bisections; ++k) {
      z = (lo + hi) / 2.0;
      const double y = z / h_aer > 18.0
                           ? tau_ray * std::exp(-z / h_ray_km)
                           : tau_aer * std::exp(-z / h_aer) + tau_ray * std::exp(-z / h_ray_km);
      if (std::fabs(y_target - y) < tol_step) break;
      if (y_target - y >= 0.0) {
        hi = z;
      } else {
        lo = z;
      }
    }
    z_out = z;
    // Molecular share at z; a boundary may not change it by more than 75 %.
    const double x = 1.0 / (1.0 + (h_ray_km * tau_aer / tau_ray / h_aer) *
                                      std::exp((1.0 / h_ray_km - 1.0 / h_aer) * (z - z_bottom_km)));
    const bool share_jump =
        share_prev != 0.0 && x != 0.0 && std::fabs((share_prev - x) / share_prev) > 0.75;
    if (!share_jump || dt == 0.0) return true;
  }
}

void extend_aer_profile(AeroProf& ap) {
  if (ap.aer_alt(0) >= 300.0f) return;
  const int np = ap.n_aer_layers;
  ap.aer_od(0) = 0.0f;
  for (int k = np; k >= 0; --k) {
    ap.aer_alt(k + 1) = ap.aer_alt(k);
    ap.aer_od(k + 1) = ap.aer_od(k);
    ap.aer_od55(k + 1) = ap.aer_od55(k);
  }
  ap.aer_od55(1) = 0.0f;
  ap.n_aer_layers = np + 1;
  ap.aer_alt(0) = 300.0f;
}

void aero_prof(double tau_aer, double ssa, double tau_ray, double h_ray_km, int n, double mu_s,
               LayerProfile& b, AeroProf& ap, LayerSpacing spacing) {
  extend_aer_profile(ap);
  const int np = ap.n_aer_layers;

  b.depth(0) = 0.0;
  b.z_bnd(0) = z_top;
  b.beam(0) = 0.5;
  b.ray_share(0) = 1.0;
  b.aer_scat(0) = 0.0;
  const double ssa32 = static_cast<float>(ssa);
  const double tau_tot = tau_aer + tau_ray;
  // The depth that closes layer j + 1.
  auto layer_target = [&](int j) {
    if (spacing == LayerSpacing::equal_depth) return tau_tot / n;
    return tau_tot * (depth_fraction(spacing, j + 1, n) - depth_fraction(spacing, j, n));
  };
  double target = layer_target(0);

  // Aerosol depth of one step inside profile layer i. A layer without
  // thickness is never stepped through; it contributes nothing instead of an
  // infinite increment.
  DynOffsetArray<double> inc(1, np);
  bool increasing = true;
  for (int i = 1; i <= np; ++i) {
    const double thickness =
        static_cast<double>(ap.aer_alt(i - 1)) - static_cast<double>(ap.aer_alt(i));
    inc(i) = thickness > 0.0 ? static_cast<double>(ap.aer_od(i)) * 1.0e-4 / thickness : 0.0;
    if (inc(i) < 0.0) increasing = false;
  }

  // The walk evaluates the layer depth d = r + s, r = tau_ray (exp(-z/h) -
  // exp(-z_b/h)), only where its comparison with the target can change: with
  // non-negative aerosol increments d grows with every step (consecutive levels
  // are thousands of 64-bit ulps apart, so exp keeps their order), so a block of
  // steps without a crossing at its end has none inside, and the first crossing
  // in a block is found by bisection. The aerosol sum s is still accumulated
  // step by step, so every stored value is the one of the step-by-step walk.
  // With a negative depth in the profile every step is evaluated.
  const int block = increasing ? 4096 : 1;
  std::vector<double> s_buf(static_cast<std::size_t>(block));
  std::vector<int> i_buf(static_cast<std::size_t>(block));

  double e_b = std::exp(-z_top / h_ray_km);  // at the last accepted boundary
  double s = 0.0;
  int i = 1;
  int j = 0;
  long g = 0;  // last step walked
  double r_last = 0.0, s_last = 0.0, d_last = 0.0;
  for (;;) {
    if (j >= n - 1) {
      // All intermediate boundaries placed: walk on to the ground.
      double z = 0.0;
      do {
        z = walk_level(++g);
        s = s + inc(i);
        if (z < ap.aer_alt(i) && i < np) ++i;
      } while (z > 0.0);
      r_last = tau_ray * (std::exp(-z / h_ray_km) - e_b);
      s_last = s;
      d_last = r_last + s;
      break;
    }
    const long g0 = g + 1;
    int count = 0;
    bool ground = false;
    while (count < block) {
      const double z = walk_level(g0 + count);
      s = s + inc(i);
      s_buf[static_cast<std::size_t>(count)] = s;
      if (z < ap.aer_alt(i) && i < np) ++i;
      i_buf[static_cast<std::size_t>(count)] = i;
      ++count;
      if (!(z > 0.0)) {
        ground = true;
        break;
      }
    }
    auto depth_at = [&](int t, double& r) {
      r = tau_ray * (std::exp(-walk_level(g0 + t) / h_ray_km) - e_b);
      return r + s_buf[static_cast<std::size_t>(t)];
    };
    double r_end = 0.0;
    const double d_end = depth_at(count - 1, r_end);
    if (!(d_end >= target)) {
      g += count;
      if (ground) {
        r_last = r_end;
        s_last = s;
        d_last = d_end;
        break;
      }
      continue;
    }
    int lo = 0, hi = count - 1;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      double r_mid = 0.0;
      if (depth_at(mid, r_mid) >= target) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    double r = 0.0;
    const double d = depth_at(lo, r);
    const double z = walk_level(g0 + lo);
    const double s_step = s_buf[static_cast<std::size_t>(lo)];
    ++j;
    target = layer_target(j);
    b.z_bnd(j) = z;
    b.depth(j) = b.depth(j - 1) + d;
    b.beam(j) = std::exp(-b.depth(j) / mu_s) / 2.0;
    b.ray_share(j) = r / d;
    b.aer_scat(j) = ssa32 * s_step / d;
    r_last = r;
    s_last = s_step;
    d_last = d;
    s = 0.0;
    e_b = std::exp(-z / h_ray_km);
    i = i_buf[static_cast<std::size_t>(lo)];
    g = g0 + lo;
    if (!(z > 0.0)) break;
  }

  b.z_bnd(n) = z_ground;
  b.depth(n) = tau_tot;
  b.beam(n) = std::exp(-tau_tot / mu_s) / 2.0;
  b.ray_share(n) = r_last / d_last;
  b.aer_scat(n) = ssa32 * s_last / d_last;
  // A profile holding less aerosol than tau_aer runs out before every layer is
  // closed; the boundaries left over coincide with the ground (layers of zero
  // thickness) instead of keeping undefined values.
  for (int m = j + 1; m <= n - 1; ++m) copy_boundary(b, n, m);
}

Layering build_layers(const LayeringRules& rules, const LayeringInputs& in, int n_layers,
                      AeroProf& aeroprof, DoviIer& ier, Report& report) {
  Layering out(n_layers);
  LayerProfile& b = out.bounds;
  const float ta = in.tau_aer;
  const float tr = in.tau_ray;
  const float eps = rules.eps;
  const bool plane = on_plane(in.sensor_height);

  // Aerosol scale height; for a plane, the one that puts tau_aer_p below it.
  double h_aer = 2.0;
  if (plane && ta - in.tau_aer_p > 0.001f) {
    h_aer = -static_cast<double>(in.sensor_height) /
            std::log(static_cast<double>(ta - in.tau_aer_p) / static_cast<double>(ta));
  }
  const int n_base = plane ? n_layers - 1 : n_layers;
  const double ssa = in.ssa;
  const bool equal = in.spacing == LayerSpacing::equal_depth;

  if (ta <= eps && ta < tr) {
    // Aerosol negligible: molecular depths by the spacing.
    b.z_bnd(0) = z_top;
    for (int m = 0; m <= n_base; ++m) {
      b.depth(m) = equal ? m * static_cast<double>(tr) / n_base
                         : static_cast<double>(tr) * depth_fraction(in.spacing, m, n_base);
      b.ray_share(m) = 1.0;
      b.aer_scat(m) = 0.0;
      if (m >= 1) b.z_bnd(m) = -h_ray * std::log(b.depth(m) / static_cast<double>(tr));
    }
  } else if (tr <= eps && tr < ta) {
    // Molecules negligible: aerosol depths by the spacing.
    b.z_bnd(0) = z_top;
    for (int m = 0; m <= n_base; ++m) {
      b.depth(m) = equal ? m * static_cast<double>(ta) / n_base
                         : static_cast<double>(ta) * depth_fraction(in.spacing, m, n_base);
      b.ray_share(m) = 0.0;
      b.aer_scat(m) = ssa;
      if (m >= 1) b.z_bnd(m) = -h_aer * std::log(b.depth(m) / static_cast<double>(ta));
    }
  } else if (tr > eps && ta > eps && in.profile_flag != 1) {
    // Both exponential: boundaries placed by discre.
    b.depth(0) = 0.0;
    b.z_bnd(0) = z_top;
    b.ray_share(0) = 1.0;
    b.aer_scat(0) = 0.0;
    b.beam(0) = 0.5;
    for (int m = 0; m <= n_base; ++m) {
      double z = 0.0;
      const double depth_prev = m > 0 ? b.depth(m - 1) : 0.0;
      const double share_prev = m > 0 ? b.ray_share(m - 1) : 0.0;
      const bool placed = discre(ta, h_aer, tr, h_ray, m, n_base, depth_prev, share_prev, z_top,
                                 z_ground, z, ier, report, in.spacing);
      if (!placed || ier.error_flag != 0) {
        out.ok = false;
        return out;
      }
      const double zh = z / h_aer;
      const bool cut = rules.cutoff_inclusive ? zh >= rules.aer_cutoff : zh > rules.aer_cutoff;
      const double a = cut ? 0.0 : ta * std::exp(-z / h_aer);
      const double r = tr * std::exp(-z / h_ray);
      b.depth(m) = a + r;
      b.z_bnd(m) = z;
      b.ray_share(m) = (r / h_ray) / (a / h_aer + r / h_ray);
      b.aer_scat(m) = (1.0 - b.ray_share(m)) * ssa;
    }
  } else if (ta <= eps && tr <= eps && ta == tr) {
    // Nothing in the atmosphere: every layer empty.
    for (int m = 0; m <= n_base; ++m) {
      b.depth(m) = 0.0;
      b.ray_share(m) = 1.0;
      b.aer_scat(m) = 0.0;
      b.z_bnd(m) = m == 0 ? z_top : z_ground;
    }
  }
  if (in.profile_flag == 1 && ta > rules.profile_threshold && tr > rules.profile_threshold) {
    aero_prof(ta, ssa, tr, h_ray, n_base, in.mu_s, b, aeroprof, in.spacing);
  }
  if (rules.build_beam) {
    for (int m = 0; m <= n_base; ++m) b.beam(m) = std::exp(-b.depth(m) / in.mu_s) / 2.0;
  }

  if (plane) {
    const float tau_p32 = (tr - in.tau_ray_p) + (ta - in.tau_aer_p);  // depth above the plane
    const double tau_p = tau_p32;
    // The depth the plane level takes: with both depths significant, that of
    // the exponential profiles at the sensor's height, like every boundary
    // that discre places; it differs from tau_p where the molecules below the
    // plane (from the real profile) are not those of the 8 km exponential.
    // The level is placed among the boundaries by that same depth: placed by
    // tau_p, it could land on the wrong side of a neighbour and leave a layer
    // of negative depth (up to 0.017 for a plane 6 km above a raised target at
    // 0.35 um), through which the orders of scattering grow.
    const double height = in.sensor_height;
    const bool both = ta > eps && tr > eps;
    double a = 0.0, r = 0.0;
    double level_depth = tau_p;
    if (both) {
      a = ta * std::exp(-height / h_aer);
      r = tr * std::exp(-height / h_ray);
      level_depth = a + r;
    }
    int ip = -1;
    for (int m = 0; m <= n_base; ++m) {
      if (b.depth(m) <= level_depth) ip = m;
    }
    // Both candidate boundaries must exist: a plane above boundary 0 or below
    // the ground is compared with the nearest pair.
    if (ip < 0) ip = 0;
    if (ip > n_base - 1) ip = n_base - 1;
    const double dev_above = std::fabs(b.depth(ip) - level_depth);
    const double dev_below = std::fabs(b.depth(ip + 1) - level_depth);
    int level = 0;
    if (dev_above > rules.plane_tolerance && dev_below > rules.plane_tolerance) {
      for (int m = n_base; m >= ip + 1; --m) copy_boundary(b, m, m + 1);
      level = ip + 1;
    } else {
      level = dev_above > dev_below ? ip + 1 : ip;
      out.n_layers = n_base;
    }
    b.depth(level) = level_depth;
    b.z_bnd(level) = in.sensor_height;
    if (both) {
      b.ray_share(level) = (r / h_ray) / (a / h_aer + r / h_ray);
      b.aer_scat(level) = (1.0 - b.ray_share(level)) * ssa;
    } else if (tr > eps) {
      b.ray_share(level) = 1.0;
      b.aer_scat(level) = 0.0;
    } else if (ta > eps) {
      b.ray_share(level) = 0.0;
      b.aer_scat(level) = ssa;
    }
    if (rules.build_beam) b.beam(level) = std::exp(-b.depth(level) / in.mu_s) / 2.0;
    out.plane_level = level;
  }
  return out;
}

}  // namespace dov

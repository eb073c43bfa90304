#include "transfer/scatra.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "transfer/csalbr.h"
#include "transfer/iso.h"

namespace dov {

namespace {

// Total transmittance of a conservative molecular layer for cosine mu, minus
// its direct part t_direct: ((2/3 - mu) t_direct + (2/3 + mu)) / (tau + 4/3) - t_direct.
float molecular_diffuse(float tau, float mu, float t_direct) {
  return ((0.6666667f - mu) * t_direct + (0.6666667f + mu)) / (tau + 1.3333334f) - t_direct;
}

// The closed formula's total transmittance runs high along a slant path, by
// about its slant depth tau / mu: 0.2-0.7 % at 1, 1 % at 1.3-1.5, 3 % at 2.3
// (0.35 um, sun at 75 degrees), 8-14 % at 10 (against iso, which the grid of
// a precise run confirms within 0.2 %). Up to a slant depth of 1 the formula
// is kept; from 1.5 on the total is iso's, and between the two they are mixed
// linearly, so that the functions stay continuous in the angle.
constexpr float closed_slant_depth = 1.0f;
constexpr float solved_slant_depth = 1.5f;
// csalbr runs 0.6-1.7 % low at every depth; what that takes from a bright
// ground grows with the albedo itself, to 0.5 % of a white ground's light at
// a depth of 0.63 (0.35 um), 0.7 % at 1 and 1 % at 2. Below 0.35 um, where
// the depth passes 0.7, the albedo is mixed with iso's, wholly iso's from a
// depth of 1 (0.31 um at sea level).
constexpr float closed_albedo_depth = 0.7f;
constexpr float solved_albedo_depth = 1.0f;

// The weight of the solved value x against the closed one for x (0: the
// closed formula alone), with the closed formula kept up to `closed` and
// the solved value alone from `solved` on.
float solved_share(float x, float closed, float solved) {
  if (!(x > closed)) return 0.0f;
  if (x >= solved) return 1.0f;
  return (x - closed) / (solved - closed);
}

}  // namespace

ScatraResult scatra_views(int profile_flag, float tau_aer, float tau_aer_p, float tau_ray,
                          float tau_ray_p, float ssa, float sensor_height, int n_layers,
                          const SolverGridSlots& grid, float mu_s, const ViewSet& views,
                          ViewSynthesis& work, const ScatteringRecords& rec,
                          std::vector<ScatraResult>& up) {
  ScatraResult out;
  const int hc = grid.half_count;
  const int n_views = views.count();
  const SolverGrid sg = grid.solver();
  const bool on_ground = sensor_height <= 0.0f;
  up.assign(static_cast<std::size_t>(n_views), ScatraResult{});
  IsoSums x;
  float column_mu = 0.0f;  // the cosine x holds the molecular column for; 0: none

  auto mu_of = [&](int v) { return views.mu_v[static_cast<std::size_t>(v)]; };
  // Upward radiances at the sensor level, every view direction: work.i.
  auto view_path = [&](float ta, float tr, float ta_p, float tr_p) {
    grid.set_view_slots(mu_s, views);
    std::fill(work.i.begin(), work.i.end(), 0.0f);
    column_mu = 0.0f;
    iso(profile_flag, ta, tr, ssa, ta_p, tr_p, sensor_height, n_layers, hc, sg.dir_grid,
        sg.cos_weights, work, rec);
  };
  auto solar_path = [&](float ta, float tr, float ta_p, float tr_p) {
    grid.set_slots(mu_s, mu_s);
    x.fill(0.0f);
    column_mu = 0.0f;
    iso(profile_flag, ta, tr, ssa, ta_p, tr_p, 999.0f, n_layers, hc, sg.dir_grid, sg.cos_weights, x,
        rec);
  };
  // The upward functions of view v of component `t` of every view.
  auto both_paths = [&](Transmittances ScatraResult::*component, float ta, float tr, float ta_p,
                        float tr_p) {
    Transmittances& t = out.*component;
    if (!on_ground) {
      view_path(ta, tr, ta_p, tr_p);
      for (int v = 0; v < n_views; ++v) {
        Transmittances& tv = up[static_cast<std::size_t>(v)].*component;
        tv.t_ud = std::exp(-(ta_p + tr_p) / mu_of(v));
        tv.t_uf = work.i[static_cast<std::size_t>(v)] - tv.t_ud;
      }
    }
    solar_path(ta, tr, ta_p, tr_p);
    t.t_dd = std::exp(-(ta + tr) / mu_s);
    t.t_df = x(1) - t.t_dd;
    t.s = 2.0f * x(0);
    if (on_ground) {
      for (ScatraResult& r : up) {
        (r.*component).t_uf = 0.0f;
        (r.*component).t_ud = 1.0f;
      }
    }
  };
  // iso for the whole molecular column in direction mu into `into`: x(1)
  // the total transmittance along it, 2 x(0) the spherical albedo.
  auto column_into = [&](float mu, IsoSums& into) {
    grid.set_slots(mu, mu);
    into.fill(0.0f);
    iso(profile_flag, 0.0f, tau_ray, ssa, 0.0f, tau_ray_p, 999.0f, n_layers, hc, sg.dir_grid,
        sg.cos_weights, into, rec);
  };
  auto molecular_column = [&](float mu) {
    if (column_mu == mu) return;
    const int flag = rec.dovi_ier.error_flag;
    column_into(mu, x);
    column_mu = rec.dovi_ier.error_flag == flag ? mu : 0.0f;
  };
  auto closed_or_solved = [&](float mu, float t_direct) {
    const float t_df = molecular_diffuse(tau_ray, mu, t_direct);
    const float w = solved_share(tau_ray / mu, closed_slant_depth, solved_slant_depth);
    if (w == 0.0f) return t_df;
    molecular_column(mu);
    const float solved = x(1) - t_direct;
    return t_df + (solved - t_df) * w;
  };
  auto spherical_albedo = [&] {
    const float s = csalbr(tau_ray);
    const float w = solved_share(tau_ray, closed_albedo_depth, solved_albedo_depth);
    if (w == 0.0f) return s;
    molecular_column(mu_s);
    return s + (2.0f * x(0) - s) * w;
  };

  Transmittances& ray = out.ray;
  if (rec.numerics.molecular_transmittances_by_iso) {
    both_paths(&ScatraResult::ray, 0.0f, tau_ray, 0.0f, tau_ray_p);
  } else {
    ray.t_dd = std::exp(-tau_ray / mu_s);
    ray.t_df = closed_or_solved(mu_s, ray.t_dd);
    ray.s = spherical_albedo();
    if (sensor_height > 900.0f) {
      // Each view's diffuse part as its own run finds it: the sun's column
      // when the view has the sun's cosine and it was solved, else the
      // view's own column (which the later calls do not read).
      const IsoSums sun_column = x;
      const float sun_mu = column_mu;
      for (int v = 0; v < n_views; ++v) {
        const float mu_v = mu_of(v);
        Transmittances& tv = up[static_cast<std::size_t>(v)].ray;
        tv.t_ud = std::exp(-tau_ray / mu_v);
        const float t_df = molecular_diffuse(tau_ray, mu_v, tv.t_ud);
        const float w = solved_share(tau_ray / mu_v, closed_slant_depth, solved_slant_depth);
        if (w == 0.0f) {
          tv.t_uf = t_df;
          continue;
        }
        IsoSums own = sun_column;
        if (sun_mu != mu_v) column_into(mu_v, own);
        const float solved = own(1) - tv.t_ud;
        tv.t_uf = t_df + (solved - t_df) * w;
      }
    } else if (!on_ground) {
      view_path(0.0f, tau_ray, 0.0f, tau_ray_p);
      for (int v = 0; v < n_views; ++v) {
        Transmittances& tv = up[static_cast<std::size_t>(v)].ray;
        tv.t_ud = std::exp(-tau_ray_p / mu_of(v));
        tv.t_uf = work.i[static_cast<std::size_t>(v)] - tv.t_ud;
      }
    }
    if (on_ground) {
      for (ScatraResult& r : up) {
        r.ray.t_uf = 0.0f;
        r.ray.t_ud = 1.0f;
      }
    }
  }

  if (!(tau_aer > 0.0f)) {
    out.mix = out.ray;
    for (ScatraResult& r : up) r.mix = r.ray;
    return out;
  }

  both_paths(&ScatraResult::aer, tau_aer, 0.0f, tau_aer_p, 0.0f);
  both_paths(&ScatraResult::mix, tau_aer, tau_ray, tau_aer_p, tau_ray_p);
  return out;
}

ScatraResult scatra(int profile_flag, float tau_aer, float tau_aer_p, float tau_ray,
                    float tau_ray_p, float ssa, float sensor_height, int n_layers,
                    const SolverGridSlots& grid, float mu_s, float mu_v,
                    const ScatteringRecords& rec) {
  // The one view as a synthesis whose divergences throw, as a call without
  // views does.
  ViewSet views;
  views.mu_v = {mu_v};
  views.first_azimuth = {0, 1};
  views.azimuth = {0.0f};
  ViewSynthesis work = views.one_entry_each();
  work.throws = true;
  std::vector<ScatraResult> up;
  ScatraResult out = scatra_views(profile_flag, tau_aer, tau_aer_p, tau_ray, tau_ray_p, ssa,
                                  sensor_height, n_layers, grid, mu_s, views, work, rec, up);
  for (Transmittances ScatraResult::*c :
       {&ScatraResult::ray, &ScatraResult::mix, &ScatraResult::aer}) {
    (out.*c).t_ud = (up[0].*c).t_ud;
    (out.*c).t_uf = (up[0].*c).t_uf;
  }
  return out;
}

}  // namespace dov

#include "transfer/scatra.h"

#include <cmath>

#include "transfer/csalbr.h"
#include "transfer/iso.h"

namespace dov {

namespace {

// Total transmittance of a conservative molecular layer for cosine mu, minus
// its direct part t_direct: ((2/3 - mu) t_direct + (2/3 + mu)) / (tau + 4/3) - t_direct.
float molecular_diffuse(float tau, float mu, float t_direct) {
  return ((0.6666667f - mu) * t_direct + (0.6666667f + mu)) / (tau + 1.3333334f) - t_direct;
}

}  // namespace

ScatraResult scatra(int profile_flag, float tau_aer, float tau_aer_p, float tau_ray,
                    float tau_ray_p, float ssa, float sensor_height, int n_layers,
                    const SolverGridSlots& grid, float mu_s, float mu_v,
                    const ScatteringRecords& rec) {
  ScatraResult out;
  const int hc = grid.half_count;
  const SolverGrid sg = grid.solver();
  const bool on_ground = sensor_height <= 0.0f;
  IsoSums x;

  // Upward radiances at the sensor level, view direction.
  auto view_path = [&](float ta, float tr, float ta_p, float tr_p) {
    grid.set_slots(mu_s, mu_v);
    x.fill(0.0f);
    iso(profile_flag, ta, tr, ssa, ta_p, tr_p, sensor_height, n_layers, hc, sg.dir_grid,
        sg.cos_weights, x, rec);
  };
  // Upward radiance at the top in the solar direction, sensor above the
  // atmosphere (999 km), and the flux returned to the ground.
  auto solar_path = [&](float ta, float tr, float ta_p, float tr_p) {
    grid.set_slots(mu_s, mu_s);
    x.fill(0.0f);
    iso(profile_flag, ta, tr, ssa, ta_p, tr_p, 999.0f, n_layers, hc, sg.dir_grid, sg.cos_weights, x,
        rec);
  };

  // The functions of one atmosphere from iso: the view path at the sensor
  // level, the solar path and the spherical albedo above the atmosphere. A
  // ground sensor needs no view path: its upward functions are fixed.
  auto both_paths = [&](Transmittances& t, float ta, float tr, float ta_p, float tr_p) {
    if (!on_ground) {
      view_path(ta, tr, ta_p, tr_p);
      t.t_ud = std::exp(-(ta_p + tr_p) / mu_v);
      t.t_uf = x(-1) - t.t_ud;
    }
    solar_path(ta, tr, ta_p, tr_p);
    t.t_dd = std::exp(-(ta + tr) / mu_s);
    t.t_df = x(1) - t.t_dd;
    t.s = 2.0f * x(0);
    if (on_ground) {
      t.t_uf = 0.0f;
      t.t_ud = 1.0f;
    }
  };

  // Molecules.
  Transmittances& ray = out.ray;
  if (rec.numerics.molecular_transmittances_by_iso) {
    both_paths(ray, 0.0f, tau_ray, 0.0f, tau_ray_p);
  } else {
    ray.t_dd = std::exp(-tau_ray / mu_s);
    ray.t_df = molecular_diffuse(tau_ray, mu_s, ray.t_dd);
    ray.s = csalbr(tau_ray);
    if (sensor_height > 900.0f) {
      ray.t_ud = std::exp(-tau_ray / mu_v);
      ray.t_uf = molecular_diffuse(tau_ray, mu_v, ray.t_ud);
    } else if (!on_ground) {
      view_path(0.0f, tau_ray, 0.0f, tau_ray_p);
      ray.t_ud = std::exp(-tau_ray_p / mu_v);
      ray.t_uf = x(-1) - ray.t_ud;
    }
    if (on_ground) {
      ray.t_uf = 0.0f;
      ray.t_ud = 1.0f;
    }
  }

  if (!(tau_aer > 0.0f)) {
    out.mix = out.ray;
    return out;
  }

  // Aerosol alone, then molecules and aerosol.
  both_paths(out.aer, tau_aer, 0.0f, tau_aer_p, 0.0f);
  both_paths(out.mix, tau_aer, tau_ray, tau_aer_p, tau_ray_p);
  return out;
}

}  // namespace dov

#include "solution/atmospheric_functions.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "transfer/atmref.h"
#include "transfer/discom.h"
#include "transfer/interp.h"
#include "transfer/odrayl.h"

namespace dov {

namespace {

// Under the work cap of a fuzzing harness: the atmospheric functions of the
// discrete wavelengths that discom left out, copied from the nearest one it
// computed.
void copy_from_nearest_computed(const WlFlags& needed, const WlFlags& computed, DoviDisc& disc) {
  for (int l = first_wl_uv; l <= n_wl_disc; ++l) {
    if (!needed(l) || computed(l)) continue;
    int from = 0;
    for (int k = first_wl_uv; k <= n_wl_disc; ++k) {
      if (computed(k) && (from == 0 || std::abs(k - l) < std::abs(from - l))) from = k;
    }
    if (from == 0) return;
    for (int c = 1; c <= 3; ++c) {
      for (auto* f : {&disc.rho_atm, &disc.tdir_down, &disc.tdif_down, &disc.tdir_up, &disc.tdif_up,
                      &disc.sph_alb, &disc.rho_atm_q, &disc.rho_atm_u}) {
        (*f)(c, l) = (*f)(c, from);
      }
    }
    disc.ray_od(l) = disc.ray_od(from);
    disc.ray_od_plane(l) = disc.ray_od_plane(from);
  }
  disc.first_l = first_needed(needed);
}

}  // namespace

void atmospheric_functions_of_band(Run& run) {
  RunConfig& c = run.cfg;
  RunDerived& d = run.derived;
  const DiscomInputs din{
      c.sensor_code, c.aer_model,    c.aer_profile_flag, d.mu_s,        d.mu_v,
      c.aod550,      c.aod550_plane, c.sensor_height,    d.rel_azimuth, c.ray_fraction,
      d.pol_mode,    run.threads,    run.numerics.solver};
  const int h = run.numerics.disc_half_count;
  const SolverGridSlots grid =
      h == half_count
          ? SolverGridSlots{half_count, az_count, run.dir_grid, run.cos_weights, run.az_grid}
          : SolverGridSlots{h, az_count, run.disc_dir_grid, run.disc_cos_weights, run.az_grid};
  // Under the cap, discom sees the band as its equivalent wavelength alone.
  const bool bracket_only = run.bounds.equivalent_wavelength_only;
  DoviFfu band = run.dovi_ffu;
  if (bracket_only) band.wl_inf = band.wl_sup = d.wl_eq;
  const DiscomRecords rec{band,         run.dovi_atm,  run.dovi_aer, run.dovi_phase,
                          run.dovi_del, run.multorder, run.num_quad, run.dovi_polar,
                          run.aeroprof, run.dovi_ier,  run.report};
  const WlFlags computed = discom(din, run.numerics.n_layers, grid, rec, run.dovi_disc);
  if (bracket_only) {
    copy_from_nearest_computed(discrete_wavelengths_needed(
                                   run.dovi_disc.wl_disc, run.dovi_ffu.wl_inf, run.dovi_ffu.wl_sup),
                               computed, run.dovi_disc);
  }
  d.tau_aer_eq = 0.0f;
  d.tau_aer_eq_plane = 0.0f;
  if (c.aer_model != 0) {
    const SpecInterpResult s =
        specinterp(d.wl_eq, c.aod550, c.aod550_plane, d.pol_mode, run.dovi_disc.wl_disc,
                   run.dovi_aer, run.dovi_phase, run.num_quad, run.dovi_polar);
    d.tau_aer_eq = s.tau_aer_eq;
    d.tau_aer_eq_plane = s.tau_aer_eq_plane;
    d.ssa_aer_eq = s.ssa_aer_eq;
    d.ssa_aer_eq_plane = s.ssa_aer_eq_plane;
  }
  d.tau_ray_eq = odrayl(run.dovi_atm, run.dovi_del, d.wl_eq);
  d.tau_ray_eq_plane = d.tau_ray_eq * c.ray_fraction;
  if (c.sensor_code == 4) {
    d.tau_ray_eq_plane = d.tau_ray_eq;
    d.tau_aer_eq_plane = d.tau_aer_eq;
  } else if (c.sensor_code == 0) {
    d.tau_ray_eq_plane = 0.0f;
    d.tau_aer_eq_plane = 0.0f;
  }
}

void check_u_computed(const Run& run) {
  if (run.cfg.sensor_code == 0) return;
  const WlFlags needed =
      discrete_wavelengths_needed(run.dovi_disc.wl_disc, run.dovi_ffu.wl_inf, run.dovi_ffu.wl_sup);
  for (int l = first_wl_uv; l <= n_wl_disc; ++l) {
    if (!needed(l)) continue;
    for (int k = 1; k <= 3; ++k) {
      if (run.dovi_disc.rho_atm_u(k, l) == u_absent) {
        throw std::logic_error("the U reflectance at " + std::to_string(wl_of(run.dovi_disc, l)) +
                               " um was not computed for a sensor above the ground");
      }
    }
  }
}

}  // namespace dov

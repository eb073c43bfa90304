/*
 * Builds the scattering solution of one run: solve_scattering takes the run's inputs, has discom
 * fill the functions at the discrete wavelengths, then derives the depths at the equivalent
 * wavelength, checks the U reflectances and, for a bidirectional ground, adds the sky fields. The
 * order matters, because the sky solve reads the equivalent depths and the profile left in the
 * solution. Messages and the error flag gather in a local trace and reach the caller's report and
 * flag only at the end, so an exception on the way leaves both as they were.
 */
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "solution/scattering_solution.h"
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
      // The comparison is strict and k ascends, so a tie goes to the lower index: for l = 10 with
      // 8 and 12 computed, from stays 8. Zero means none found yet.
      if (computed(k) && (from == 0 || std::abs(k - l) < std::abs(from - l))) from = k;
    }
    // With nothing computed there is no source for any l, so the functions and first_l stay as
    // discom left them.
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
  // After the copies the first needed wavelength holds values even if it was not itself computed,
  // so the range can start there.
  disc.first_l = first_needed(needed);
}

}  // namespace

ScatteringSolution atmospheric_functions_of_band(const SolutionInputs& in, int threads,
                                                 SolveTrace& trace) {
  const SolutionScalars& c = in.scalars;
  // The solve starts on the caller's flag, so an error raised earlier is carried through rather
  // than reset.
  trace.ier.error_flag = c.entry_error_flag;
  DoviIer& ier = trace.ier;
  Report& report = trace.report;
  ScatteringSolution s;
  // The records the solvers write, as the run holds them before its first
  // solve: the functions with their wavelengths, the phase matrix each
  // wavelength's expansion starts from, the user profile.
  s.functions = in.disc;
  s.aerosol = in.aer;
  s.phase_equivalent = in.polar;
  s.aerosol_profile = in.profile;
  const DiscomInputs din{
      c.sensor_code, c.aer_model,    c.aer_profile_flag, c.mu_s,        c.mu_v,
      c.aod550,      c.aod550_plane, c.sensor_height,    c.rel_azimuth, c.ray_fraction,
      c.pol_mode,    threads,        in.numerics.solver};
  const int h = in.numerics.disc_half_count;
  // The solvers write the geometry slots of their direction grid: a copy.
  DirGrid dir_grid = in.dir_grid;
  DynOffsetArray<float> disc_dir_grid = in.disc_dir_grid;
  // The half count picks the grid: equal to half_count means the run's own directions and weights,
  // any other value the discrete-wavelength ones. Directions and weights must come from the same
  // pair.
  const SolverGridSlots grid =
      h == half_count
          ? SolverGridSlots{half_count, az_count, dir_grid, in.cos_weights, in.az_grid}
          : SolverGridSlots{h, az_count, disc_dir_grid, in.disc_cos_weights, in.az_grid};
  WlFlags needed, solved;
  for (int l = first_wl_uv; l <= n_wl_disc; ++l) {
    needed(l) = in.needed(l) != 0;
    solved(l) = in.solved(l) != 0;
  }
  // discom reads the band only as `solved`.
  const DoviFfu band;
  const DiscomRecords rec{band,         in.atm,      s.aerosol,          in.phase,          in.del,
                          in.multorder, in.num_quad, s.phase_equivalent, s.aerosol_profile, ier,
                          report};
  // The solve is asked for solved, not needed; what it returns is the set it really computed,
  // which the copy step below relies on.
  const WlFlags computed = discom(din, in.numerics.n_layers, grid, rec, solved, s.functions);
  // Under a work cap, the others from the nearest computed one.
  bool capped = false;
  for (int l = first_wl_uv; l <= n_wl_disc; ++l) capped = capped || solved(l) != needed(l);
  if (capped) copy_from_nearest_computed(needed, computed, s.functions);
  return s;
}

// Must run after the functions are solved, since the interpolation reads their wavelengths and the
// aerosol records. Without an aerosol model the aerosol terms keep the defaults set here.
void equivalent_wavelength_depths(const SolutionInputs& in, float wl_eq, ScatteringSolution& s) {
  const SolutionScalars& c = in.scalars;
  EquivalentWavelengthDepths& e = s.equivalent;
  e = EquivalentWavelengthDepths{};
  if (c.aer_model != 0) {
    const SpecInterpResult r =
        specinterp(wl_eq, c.aod550, c.aod550_plane, c.pol_mode, s.functions.wl_disc, s.aerosol,
                   in.phase, in.num_quad, s.phase_equivalent);
    e.tau_aer = r.tau_aer_eq;
    e.tau_aer_plane = r.tau_aer_eq_plane;
    e.ssa_aer = r.ssa_aer_eq;
    e.ssa_aer_plane = r.ssa_aer_eq_plane;
  }
  e.tau_ray = odrayl(in.atm, in.del, wl_eq);
  // The molecular depth is scaled by the fraction: 0.10 with a fraction of 0.6 gives 0.06. The two
  // sensor codes below override this and the interpolated aerosol value, so they must come last.
  e.tau_ray_plane = e.tau_ray * c.ray_fraction;
  // For code 4 the plane depths equal the full ones; for code 0, a sensor on the ground, there is
  // nothing below it and they are zero.
  if (c.sensor_code == 4) {
    e.tau_ray_plane = e.tau_ray;
    e.tau_aer_plane = e.tau_aer;
  } else if (c.sensor_code == 0) {
    e.tau_ray_plane = 0.0f;
    e.tau_aer_plane = 0.0f;
  }
}

void check_u_computed(const Run& run, const ScatteringSolution& solution) {
  if (run.cfg.sensor_code == 0) return;
  const DoviDisc& disc = solution.functions;
  // The needed set is worked out again from the band limits, so wavelengths filled by copying
  // under a work cap are checked too.
  const WlFlags needed =
      discrete_wavelengths_needed(disc.wl_disc, run.dovi_ffu.wl_inf, run.dovi_ffu.wl_sup);
  for (int l = first_wl_uv; l <= n_wl_disc; ++l) {
    if (!needed(l)) continue;
    for (int k = 1; k <= 3; ++k) {
      if (disc.rho_atm_u(k, l) == u_absent) {
        throw std::logic_error("the U reflectance at " + std::to_string(wl_of(disc, l)) +
                               " um was not computed for a sensor above the ground");
      }
    }
  }
}

ScatteringSolution solve_scattering(const Run& run, DoviIer& ier, Report& report) {
  const std::unique_ptr<SolutionInputs> in = solution_inputs(run);
  in->scalars.entry_error_flag = ier.error_flag;
  SolveTrace trace;
  ScatteringSolution s = atmospheric_functions_of_band(*in, run.threads, trace);
  equivalent_wavelength_depths(*in, run.derived.wl_eq, s);
  check_u_computed(run, s);
  if (bidirectional_ground(run.cfg)) {
    // The sky solve starts on the flag the first solve left, so taking over its ier below loses no
    // earlier error.
    in->scalars.entry_error_flag = trace.ier.error_flag;
    SolveTrace sky;
    solve_ground_sky(*in, s, sky);
    // Appending after the first solve's messages keeps the report in solving order.
    trace.report.append(sky.report);
    trace.ier = sky.ier;
  }
  report.append(trace.report);
  ier.error_flag = trace.ier.error_flag;
  return s;
}

}  // namespace dov

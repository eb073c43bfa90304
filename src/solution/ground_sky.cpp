/*
 * Solves the downward light field at the ground for the sun's beam and, unless the sensor is on
 * the ground, for the reciprocal beam from the view direction, at the equivalent wavelength. It
 * needs the equivalent depths already in the solution. Both passes write their geometry slots,
 * call os, and end as fields on the run's direction grid, either directly or resampled from a
 * finer grid. The fields are moved into the solution last, together with the flag that marks them
 * present.
 */
#include <utility>

#include "solution/scattering_solution.h"
#include "transfer/grid_slots.h"
#include "transfer/numerics.h"
#include "transfer/os.h"

namespace dov {

void solve_ground_sky(const SolutionInputs& in, ScatteringSolution& solution, SolveTrace& trace) {
  const SolutionScalars& c = in.scalars;
  const SolutionScalars& d = in.scalars;
  trace.ier.error_flag = c.entry_error_flag;
  DoviIer& ier = trace.ier;
  Report& report = trace.report;
  const EquivalentWavelengthDepths& e = solution.equivalent;
  DynOffsetArray2<float> sky_sun(-half_count, half_count, 1, az_count);
  DynOffsetArray2<float> sky_view(-half_count, half_count, 1, az_count);
  // The solver adds the profile's top layer on first use: the two beams share
  // a copy of the solution's profile.
  AeroProf profile = solution.aerosol_profile;
  const ScatteringRecords rec{
      solution.phase_equivalent, in.del, in.multorder, in.num_quad, profile, ier, report,
      in.numerics.solver};
  const int n_layers = in.numerics.n_layers;
  const int h = in.numerics.disc_half_count;
  if (h == half_count) {
    // The sun's beam, seen in the view direction; then the reciprocal beam from
    // the view direction, seen toward the sun.
    DirGrid dir_grid = in.dir_grid;
    const SolverGridSlots grid{half_count, az_count, dir_grid, in.cos_weights, in.az_grid};
    // The slots must be set before each os call: the negative cosine is the incoming beam, the
    // positive one the direction looked at.
    grid.set_slots(-d.mu_s, d.mu_v);
    os(c.aer_profile_flag, e.tau_aer, e.tau_ray, e.ssa_aer, e.tau_aer_plane, e.tau_ray_plane,
       1000.0f, d.rel_azimuth, n_layers, grid.solver(),
       FieldRef(sky_sun, -half_count, half_count, 1, az_count), rec);
    if (c.sensor_code != 0) {
      // The roles of sun and view are swapped, and the plane depths stand in both places, so this
      // beam crosses only the part of the atmosphere below the sensor.
      grid.set_slots(-d.mu_v, d.mu_s);
      os(c.aer_profile_flag, e.tau_aer_plane, e.tau_ray_plane, e.ssa_aer, e.tau_aer_plane,
         e.tau_ray_plane, 1000.0f, d.rel_azimuth, n_layers, grid.solver(),
         FieldRef(sky_view, -half_count, half_count, 1, az_count), rec);
    }
  } else {
    // set_slots writes into the directions, so the fine grid is worked on as a copy and the inputs
    // stay constant.
    DynOffsetArray<float> fine_dir_grid = in.disc_dir_grid;
    const SolverGridSlots fine_grid{h, az_count, fine_dir_grid, in.disc_cos_weights, in.az_grid};
    DynOffsetArray2<float> fine(-h, h, 1, az_count);
    fine_grid.set_slots(-d.mu_s, d.mu_v);
    os(c.aer_profile_flag, e.tau_aer, e.tau_ray, e.ssa_aer, e.tau_aer_plane, e.tau_ray_plane,
       1000.0f, d.rel_azimuth, n_layers, fine_grid.solver(), FieldRef(fine, -h, h, 1, az_count),
       rec);
    // Brings the field from the h directions to the half_count ones, so later readers see the same
    // layout whichever grid was solved.
    resample_downward(h, fine_dir_grid, fine, half_count, in.dir_grid, az_count, sky_sun);
    if (c.sensor_code != 0) {
      // The same buffer serves both beams; clearing it keeps the sun's field out of the reciprocal
      // result.
      fine.fill(0.0f);
      fine_grid.set_slots(-d.mu_v, d.mu_s);
      os(c.aer_profile_flag, e.tau_aer_plane, e.tau_ray_plane, e.ssa_aer, e.tau_aer_plane,
         e.tau_ray_plane, 1000.0f, d.rel_azimuth, n_layers, fine_grid.solver(),
         FieldRef(fine, -h, h, 1, az_count), rec);
      resample_downward(h, fine_dir_grid, fine, half_count, in.dir_grid, az_count, sky_view);
    }
  }
  solution.sky_sun = std::move(sky_sun);
  solution.sky_view = std::move(sky_view);
  solution.ground_sky = true;
}

}  // namespace dov

// Direct and diffuse transmittances along the solar and the view paths and
// the spherical albedo, for the molecular, aerosol and mixed atmospheres.
#pragma once

#include <vector>

#include "transfer/grid_slots.h"
#include "transfer/solver_grid.h"

namespace dov {

// The five functions of one atmosphere; the initial values are those of an
// empty atmosphere.
struct Transmittances {
  float t_dd = 1.0f;  // downward direct (sun to ground)
  float t_df = 0.0f;  // downward diffuse
  float t_ud = 1.0f;  // upward direct (ground to sensor)
  float t_uf = 0.0f;  // upward diffuse
  float s = 0.0f;     // spherical albedo
};

struct ScatraResult {
  Transmittances mix;  // molecules and aerosol
  Transmittances ray;  // molecules alone
  Transmittances aer;  // aerosol alone
};

// scatra at one wavelength. Depths of the whole atmosphere and (_p) below the
// sensor; ssa the aerosol single-scattering albedo; sensor_height in km (above
// 900 the sensor is above the atmosphere, at or below 0 on the ground); mu_s,
// mu_v the solar and view cosines.
//   Molecules: closed two-stream formulas for the solar path and csalbr for
//   the spherical albedo; the view path of a sensor inside the atmosphere
//   (heights up to 900 km, 900 included) by iso. Along a slant path (a
//   molecular depth over the cosine above 1) the closed total is mixed with
//   iso's, wholly iso's from 1.5 on; in a column deeper than 0.7 (below
//   0.35 um) csalbr with iso's albedo, wholly iso's from 1 on. With
//   rec.numerics.molecular_transmittances_by_iso, all of them by iso for
//   every sensor, as for the aerosol (the closed formulas are up to 2 % high
//   in the total transmittance of a slant path and 1.2 % low in the
//   spherical albedo at a depth of 0.36).
//   Aerosol and mixed (only with tau_aer > 0): iso in the view direction at
//   the sensor level, and in the solar direction above the atmosphere, which
//   also gives the spherical albedo. Without aerosol the mixed atmosphere is
//   the molecular one and its functions are copied.
//   A sensor on the ground has t_ud = 1 and t_uf = 0 for all three.
// Writes the geometry slots of grid.dir_grid (last: +-mu_s, mu_s).
ScatraResult scatra(int profile_flag, float tau_aer, float tau_aer_p, float tau_ray,
                    float tau_ray_p, float ssa, float sensor_height, int n_layers,
                    const SolverGridSlots& grid, float mu_s, float mu_v,
                    const ScatteringRecords& rec);

// scatra for the views of a solve at once (ViewSet; the grid's dir_grid
// covering their slots, `work` = views.one_entry_each()): the functions that
// do not depend on the view are returned (their upward members meaningless),
// those of view v, t_ud and t_uf of each component, into up[v]; a view whose
// own iso calls would have diverged gets the divergence in work.failure.
ScatraResult scatra_views(int profile_flag, float tau_aer, float tau_aer_p, float tau_ray,
                          float tau_ray_p, float ssa, float sensor_height, int n_layers,
                          const SolverGridSlots& grid, float mu_s, const ViewSet& views,
                          ViewSynthesis& work, const ScatteringRecords& rec,
                          std::vector<ScatraResult>& up);

}  // namespace dov

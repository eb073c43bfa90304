// Intrinsic (path) reflectance of the atmosphere in Stokes I, Q and U, for
// the molecular, aerosol and mixed atmospheres, from the successive-orders
// solvers.
#pragma once

#include <vector>

#include "transfer/grid_slots.h"
#include "transfer/solver_grid.h"

namespace dov {

// Marks a U component that was not computed.
inline constexpr float u_absent = 999.0f;

struct AtmRefResult {
  float rho_ray = 0, rho_aer = 0, rho_mix = 0;  // I / mu_s
  float q_ray = 0, q_aer = 0, q_mix = 0;        // Q / mu_s
  float u_ray = u_absent, u_aer = u_absent, u_mix = u_absent;
};

// The optical depths of one atmref call: the similarity-scaled (_s) and plain
// aerosol values, equal while the truncation coefficient is 0.
struct AtmRefDepths {
  float tau_aer_s, tau_aer, tau_ray;        // whole atmosphere
  float ssa_s, ssa;                         // aerosol single-scattering albedo
  float tau_aer_p_s, tau_aer_p, tau_ray_p;  // below the sensor
};

// atmref: reflectance = solver radiance at the sensor level in the view
// direction / mu_s. pol_mode 0: molecules by ospol (I only), aerosol and
// mixed by os, Q = 0 and U = 999; 1: everything by ospol; other: I of the
// aerosol and mixed atmospheres by os, Q and U by ospol. Without aerosol
// (aer_model 0) the mixed values are the molecular ones and the aerosol ones 0.
// A ground-level sensor (sensor_height <= 0) gets the initial values. Writes
// the geometry slots of grid.dir_grid (-mu_s, +-mu_v); rad_field
// (-half_count..half_count, 1..az_count) is the intensity work array. A
// layering error inside a solver leaves its field as it was (error flag set).
AtmRefResult atmref(int aer_model, int profile_flag, const AtmRefDepths& d, float sensor_height,
                    float mu_s, float mu_v, float rel_azimuth, int n_layers,
                    const SolverGridSlots& grid, int pol_mode, FieldRef rad_field,
                    const ScatteringRecords& rec);

// The three independent solver runs of atmref, which a caller may run as
// separate tasks: the molecules (ospol), the aerosol alone and the molecules
// with the aerosol (os and / or ospol after pol_mode). Each part writes its own
// members of `out` (molecules: the _ray values, and the _mix values it
// provides before the aerosol is known), with rad_field, q_field and u_field
// as its work fields. Writes the geometry slots of grid.dir_grid.
enum class AtmRefPart { molecules, aerosol, mixed };
void atmref_part(AtmRefPart part, int profile_flag, const AtmRefDepths& d, float sensor_height,
                 float mu_s, float mu_v, float rel_azimuth, int n_layers,
                 const SolverGridSlots& grid, int pol_mode, FieldRef rad_field, FieldRef q_field,
                 FieldRef u_field, const ScatteringRecords& rec, AtmRefResult& out);

// The atmref result from parts run separately, each into its own result,
// as atmref itself combines them (a sensor above the ground).
AtmRefResult atmref_merge(int aer_model, int pol_mode, const AtmRefResult& molecules,
                          const AtmRefResult& aerosol, const AtmRefResult& mixed);

// One part of atmref_views (as atmref_part is of atmref), into out by
// azimuth entry (sized views.azimuth.size()).
void atmref_part_views(AtmRefPart part, int profile_flag, const AtmRefDepths& d,
                       float sensor_height, float mu_s, const ViewSet& views, int n_layers,
                       const SolverGridSlots& grid, int pol_mode, ViewSynthesis& work,
                       const ScatteringRecords& rec, std::vector<AtmRefResult>& out);

// atmref for the views of a solve at once (ViewSet; the grid's dir_grid
// covering their slots): into out, by azimuth entry, what atmref with that
// view and relative azimuth gives; a view whose own solver calls would have
// diverged gets the divergence in work.failure (its values meaningless).
// `work` (views.synthesis()) is carried from one call to the next as atmref's
// rad_field is.
void atmref_views(int aer_model, int profile_flag, const AtmRefDepths& d, float sensor_height,
                  float mu_s, const ViewSet& views, int n_layers, const SolverGridSlots& grid,
                  int pol_mode, ViewSynthesis& work, const ScatteringRecords& rec,
                  std::vector<AtmRefResult>& out);

}  // namespace dov

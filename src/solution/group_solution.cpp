#include "solution/group_solution.h"

#include <cstring>

#include "transfer/grid_slots.h"

namespace dov {

namespace {

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

void take_group_key(const SolutionInputs& in, SolutionInputs& key) {
  key = in;
  key.scalars.mu_v = 0.0f;
  key.scalars.rel_azimuth = 0.0f;
  key.aer.aer_phase_i.fill(0.0f);
  key.aer.aer_phase_q.fill(0.0f);
  key.aer.aer_phase_u.fill(0.0f);
  for (const int j : {-half_count, 0, half_count}) key.dir_grid(j) = 0.0f;
  const DynOffsetArray<float>& fine = key.disc_dir_grid;
  if (fine.hi() >= fine.lo()) {
    const int h = fine.hi();
    for (const int j : {-h, 0, h}) key.disc_dir_grid(j) = 0.0f;
  }
}

std::unique_ptr<GroupSolution> solve_group(const SolutionInputs& key, const ViewSet& views) {
  auto g = std::make_unique<GroupSolution>();
  g->views = views;
  const SolutionScalars& c = key.scalars;
  bool capped = false;
  for (int l = first_wl_uv; l <= n_wl_disc; ++l) capped = capped || key.solved(l) != key.needed(l);
  if (capped || c.entry_error_flag != 0 || views.count() < 1) return g;

  ScatteringSolution& s = g->base;
  s.functions = key.disc;
  s.aerosol = key.aer;
  s.phase_equivalent = key.polar;
  s.aerosol_profile = key.profile;
  SolveTrace trace;
  trace.ier.error_flag = c.entry_error_flag;
  const DiscomInputs din{c.sensor_code,
                         c.aer_model,
                         c.aer_profile_flag,
                         c.mu_s,
                         0.0f,
                         c.aod550,
                         c.aod550_plane,
                         c.sensor_height,
                         0.0f,
                         c.ray_fraction,
                         c.pol_mode,
                         1,
                         key.numerics.solver};
  // The run's grid (or the finer one of the functions) with a slot for
  // every view beyond the first.
  const int h = key.numerics.disc_half_count;
  const bool fine = h != half_count;
  const int top = h + views.count() - 1;
  DynOffsetArray<float> dir(-top, top);
  for (int j = -(h - 1); j <= h - 1; ++j) dir(j) = fine ? key.disc_dir_grid(j) : key.dir_grid(j);
  const SolverGridSlots grid =
      fine ? SolverGridSlots{h, az_count, dir, key.disc_cos_weights, key.az_grid}
           : SolverGridSlots{h, az_count, dir, key.cos_weights, key.az_grid};
  WlFlags needed;
  for (int l = first_wl_uv; l <= n_wl_disc; ++l) needed(l) = key.needed(l) != 0;
  const DoviFfu band;
  const DiscomRecords rec{
      band,          key.atm,      s.aerosol,          key.phase,         key.del,
      key.multorder, key.num_quad, s.phase_equivalent, s.aerosol_profile, trace.ier,
      trace.report};
  try {
    discom_views(din, key.numerics.n_layers, grid, rec, needed, views, s.functions, g->by_azimuth,
                 g->failure);
  } catch (...) {
    return g;
  }
  g->usable = trace.report.holds_nothing() && trace.ier.error_flag == c.entry_error_flag;
  return g;
}

bool functions_from_group(const GroupSolution& g, const SolutionInputs& in,
                          ScatteringSolution& solution) {
  if (!g.usable) return false;
  const ViewSet& views = g.views;
  int entry = -1;
  for (int v = 0; v < views.count() && entry < 0; ++v) {
    if (!same_bits(views.mu_v[static_cast<std::size_t>(v)], in.scalars.mu_v)) continue;
    if (g.failure[static_cast<std::size_t>(v)]) return false;
    for (int a = views.first_azimuth[static_cast<std::size_t>(v)];
         a < views.first_azimuth[static_cast<std::size_t>(v) + 1]; ++a) {
      if (same_bits(views.azimuth[static_cast<std::size_t>(a)], in.scalars.rel_azimuth)) {
        entry = a;
        break;
      }
    }
  }
  if (entry < 0) return false;
  solution = g.base;
  solution.aerosol = in.aer;
  const ViewFunctions& f = g.by_azimuth[static_cast<std::size_t>(entry)];
  DoviDisc& d = solution.functions;
  for (int l = first_wl_uv; l <= n_wl_disc; ++l) {
    if (in.needed(l) == 0) continue;
    for (int k = 1; k <= 3; ++k) {
      d.rho_atm(k, l) = f.rho_atm(k, l);
      d.rho_atm_q(k, l) = f.rho_atm_q(k, l);
      d.rho_atm_u(k, l) = f.rho_atm_u(k, l);
      d.tdir_up(k, l) = f.tdir_up(k, l);
      d.tdif_up(k, l) = f.tdif_up(k, l);
    }
  }
  return true;
}

}  // namespace dov

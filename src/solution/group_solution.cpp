/*
 * Solves scenes that share a key once, with their views as output directions, and then hands each
 * scene its own solution. take_group_key blanks what may differ inside a group, groupable screens
 * scenes, solve_group runs discom_views, and functions_from_group picks out a scene by view and
 * azimuth. When the last returns false, the scene has to be solved alone. The depths at the
 * equivalent wavelength and the sky fields are not part of the shared result and must be computed
 * afterwards for each scene.
 */
#include "solution/group_solution.h"

#include <cstring>

#include "transfer/grid_slots.h"

namespace dov {

namespace {

// Compares representations, not values: 0.0 and -0.0 differ, while a NaN matches its own copy. A
// scene thus finds only a view with exactly its input.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

void take_group_key(const SolutionInputs& in, SolutionInputs& key) {
  key = in;
  key.scalars.mu_v = 0.0f;
  key.scalars.rel_azimuth = 0.0f;
  key.aer.aer_phase_i.fill(0.0f);
  key.aer.aer_phase_q.fill(0.0f);
  key.aer.aer_phase_u.fill(0.0f);
  key.needed.fill(0);
  key.solved.fill(0);
  // The outermost slots and the middle one hold geometry, so they are zeroed to keep the view from
  // splitting a group.
  for (const int j : {-half_count, 0, half_count}) key.dir_grid(j) = 0.0f;
  const DynOffsetArray<float>& fine = key.disc_dir_grid;
  // An empty fine grid has hi below lo, and then there are no slots to clear.
  if (fine.hi() >= fine.lo()) {
    const int h = fine.hi();
    for (const int j : {-h, 0, h}) key.disc_dir_grid(j) = 0.0f;
  }
}

bool groupable(const SolutionInputs& in) {
  for (int l = first_wl_uv; l <= n_wl_disc; ++l) {
    if (in.solved(l) != in.needed(l)) return false;
  }
  return in.scalars.entry_error_flag == 0;
}

std::unique_ptr<GroupSolution> solve_group(const SolutionInputs& key, const ViewSet& views,
                                           const WavelengthSet& wavelengths, int threads) {
  auto g = std::make_unique<GroupSolution>();
  g->views = views;
  g->wavelengths = wavelengths;
  const SolutionScalars& c = key.scalars;
  // Returns with usable still false, so callers get an object in every case and need no null
  // check.
  if (c.entry_error_flag != 0 || views.count() < 1) return g;

  ScatteringSolution& s = g->base;
  s.functions = key.disc;
  s.aerosol = key.aer;
  s.phase_equivalent = key.polar;
  s.aerosol_profile = key.profile;
  SolveTrace trace;
  trace.ier.error_flag = c.entry_error_flag;
  // The view cosine and azimuth are passed as zero because the views given to discom_views carry
  // them.
  const DiscomInputs din{c.sensor_code, c.aer_model,    c.aer_profile_flag, c.mu_s, 0.0f,
                         c.aod550,      c.aod550_plane, c.sensor_height,    0.0f,   c.ray_fraction,
                         c.pol_mode,    threads,        key.numerics.solver};
  // The run's grid (or the finer one of the functions) with a slot for
  // every view beyond the first.
  const int h = key.numerics.disc_half_count;
  const bool fine = h != half_count;
  // The first view takes slot h and the others extend the grid: h = 24 with three views gives top
  // = 26, slots 24 to 26.
  const int top = h + views.count() - 1;
  DynOffsetArray<float> dir(-top, top);
  // Only the directions inside the geometry slots are copied; those from h outward are left for
  // the solver calls to write.
  for (int j = -(h - 1); j <= h - 1; ++j) dir(j) = fine ? key.disc_dir_grid(j) : key.dir_grid(j);
  const SolverGridSlots grid =
      fine ? SolverGridSlots{h, az_count, dir, key.disc_cos_weights, key.az_grid}
           : SolverGridSlots{h, az_count, dir, key.cos_weights, key.az_grid};
  WlFlags needed;
  for (int l = first_wl_uv; l <= n_wl_disc; ++l) needed(l) = wavelengths(l) != 0;
  g->polar_after.resize(static_cast<std::size_t>(n_wl_disc - first_wl_uv + 1));
  g->profile_after.resize(g->polar_after.size());
  // Keeps a copy of both records per wavelength, because they change as the solve proceeds and a
  // scene needs their state at its own last wavelength. The index is l less first_wl_uv.
  auto after = [&](int l) {
    const std::size_t i = static_cast<std::size_t>(l - first_wl_uv);
    g->polar_after[i] = s.phase_equivalent;
    g->profile_after[i] = s.aerosol_profile;
  };
  const DoviFfu band;
  const DiscomRecords rec{
      band,          key.atm,      s.aerosol,          key.phase,         key.del,
      key.multorder, key.num_quad, s.phase_equivalent, s.aerosol_profile, trace.ier,
      trace.report};
  try {
    discom_views(din, key.numerics.n_layers, grid, rec, needed, views, s.functions, g->by_azimuth,
                 g->failure, after);
  } catch (...) {
    // The exception ends here and usable stays false; a scene that then solves alone meets its own
    // errors in its own run.
    return g;
  }
  // A message or a changed flag belongs to particular scenes and cannot be shared out, so either
  // one rules out the whole group.
  g->usable = trace.report.holds_nothing() && trace.ier.error_flag == c.entry_error_flag;
  return g;
}

// Every refusal comes before the first write, so on false the solution is exactly as the caller
// passed it.
bool functions_from_group(const GroupSolution& g, const SolutionInputs& in,
                          ScatteringSolution& solution) {
  if (!g.usable) return false;
  const ViewSet& views = g.views;
  int entry = -1;
  for (int v = 0; v < views.count() && entry < 0; ++v) {
    if (!same_bits(views.mu_v[static_cast<std::size_t>(v)], in.scalars.mu_v)) continue;
    if (g.failure[static_cast<std::size_t>(v)]) return false;
    // The azimuths of all views lie in one list and first_azimuth bounds each view's part: with 0,
    // 2, 5 the second view owns entries 2 to 4.
    for (int a = views.first_azimuth[static_cast<std::size_t>(v)];
         a < views.first_azimuth[static_cast<std::size_t>(v) + 1]; ++a) {
      if (same_bits(views.azimuth[static_cast<std::size_t>(a)], in.scalars.rel_azimuth)) {
        entry = a;
        break;
      }
    }
  }
  if (entry < 0) return false;
  int last = 0;  // the scene's last wavelength
  for (int l = first_wl_uv; l <= n_wl_disc; ++l) {
    if (in.needed(l) == 0) continue;
    if (g.wavelengths(l) == 0) return false;
    last = l;
  }
  if (last == 0) return false;
  // The scene's own records, with the functions of its wavelengths from the
  // group's solve.
  const std::size_t at = static_cast<std::size_t>(last - first_wl_uv);
  solution.functions = in.disc;
  solution.aerosol = in.aer;
  solution.phase_equivalent = g.polar_after[at];
  solution.aerosol_profile = g.profile_after[at];
  // The solution may hold an earlier scene's results, so the parts not filled here are reset.
  solution.equivalent = EquivalentWavelengthDepths{};
  solution.ground_sky = false;
  solution.sky_sun = {};
  solution.sky_view = {};
  const ViewFunctions& f = g.by_azimuth[static_cast<std::size_t>(entry)];
  const DoviDisc& b = g.base.functions;
  DoviDisc& d = solution.functions;
  // Reflectances and upward transmittances depend on the view and come from its entry; downward
  // transmittances, spherical albedo and molecular depths are common to the group. Wavelengths the
  // scene does not need keep its input values, even where the group solved them.
  for (int l = first_wl_uv; l <= n_wl_disc; ++l) {
    if (in.needed(l) == 0) continue;
    for (int k = 1; k <= 3; ++k) {
      d.rho_atm(k, l) = f.rho_atm(k, l);
      d.rho_atm_q(k, l) = f.rho_atm_q(k, l);
      d.rho_atm_u(k, l) = f.rho_atm_u(k, l);
      d.tdir_up(k, l) = f.tdir_up(k, l);
      d.tdif_up(k, l) = f.tdif_up(k, l);
      d.tdir_down(k, l) = b.tdir_down(k, l);
      d.tdif_down(k, l) = b.tdif_down(k, l);
      d.sph_alb(k, l) = b.sph_alb(k, l);
    }
    d.ray_od(l) = b.ray_od(l);
    d.ray_od_plane(l) = b.ray_od_plane(l);
  }
  d.first_l = first_needed([&] {
    WlFlags n;
    for (int l = first_wl_uv; l <= n_wl_disc; ++l) n(l) = in.needed(l) != 0;
    return n;
  }());
  return true;
}

}  // namespace dov

#include "transfer/discom.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "transfer/atmref.h"
#include "transfer/interp.h"
#include "transfer/layering.h"
#include "transfer/odrayl.h"
#include "transfer/scatra.h"
#include "transfer/solver_divergence.h"
#include "transfer/trunca.h"
#include "util/parallel.h"

namespace dov {

WlFlags discrete_wavelengths_needed(const OffsetArray<float, 1, 20>& wl, float wl_inf,
                                    float wl_sup) {
  // The spectral loop evaluates the band at its first and last 2.5 nm steps,
  // whose wavelengths can lie up to half a step outside the bounds (0.551 um
  // falls on the step at 0.54999995 um). The range covers both, so that every
  // evaluated wavelength is bracketed by computed ones.
  const float lo = std::min(wl_inf, wavelength_of_step(step_of(wl_inf)));
  const float hi = std::max(wl_sup, wavelength_of_step(step_of(wl_sup)));
  // A band beyond one end keeps the two end wavelengths.
  const int last_below_test = lo > wl(20) ? 18 : 19;
  const int first_above_test = wl(1) > hi ? 3 : 2;
  WlFlags needed;
  needed.fill(false);
  for (int l = 1; l <= 20; ++l) {
    const bool below = l <= last_below_test && wl(l) < lo && wl(l + 1) < lo;
    const bool above = l >= first_above_test && wl(l) > hi && wl(l - 1) > hi;
    needed(l) = !below && !above;
  }
  // A band whose first step lies below that of wl(1) takes the ultraviolet
  // wavelengths from the one at or below that step up to the first above the
  // band's end.
  if (step_of(lo) < step_of(wl(1))) {
    int from = first_wl_uv;
    for (int l = first_wl_uv; l <= 0; ++l) {
      if (wl_uv_values[l - first_wl_uv] <= lo) from = l;
    }
    // Each up to the first above the band's end, which brackets it; a band
    // wholly below 0.35 um needs no discrete wavelength above it.
    for (int l = from; l <= 0; ++l) {
      needed(l) = l == from || wl_uv_values[l - 1 - first_wl_uv] <= hi;
    }
    needed(1) = wl_uv_values[0 - first_wl_uv] <= hi;
    needed(2) = needed(2) && wl(1) <= hi;
  }
  return needed;
}

int first_needed(const WlFlags& needed) {
  for (int l = first_wl_uv; l <= 0; ++l) {
    if (needed(l)) return l;
  }
  return 1;
}

namespace {

// The optical inputs of the solvers at one discrete wavelength.
struct WavelengthDepths {
  float tau_ray, tau_ray_p;
  float ext;  // aerosol extinction relative to 550 nm (0 without aerosol)
  AtmRefDepths d;
};

// The depths at wavelength l; copies the phase matrix of l into `polar` and
// expands it (trunca); rescales the user profile of `prof` to l.
WavelengthDepths prepare_wavelength(int l, const DiscomInputs& in, const DiscomRecords& rec,
                                    const DoviDisc& disc, DoviPolar& polar, AeroProf& prof) {
  const int n_quad = rec.num_quad.n_quad;
  WavelengthDepths w;
  const float tau_ray = odrayl(rec.dovi_atm, rec.dovi_del, wl_of(disc, l));
  w.tau_ray = tau_ray;
  float tau_ray_p = tau_ray * in.ray_fraction;
  if (in.sensor_code == 0) tau_ray_p = 0.0f;
  if (in.sensor_code == 4) tau_ray_p = tau_ray;
  w.tau_ray_p = tau_ray_p;

  // With no aerosol (model 0) there is no aerosol depth at any wavelength,
  // whatever the deck's 550 nm depth: aeroso leaves a placeholder extinction
  // of 1 at 0.443 um that must not turn into a black aerosol layer.
  // Below 0.35 um, where the aerosol tables end, the aerosol's optics are the
  // power laws of 0.35 and 0.4 um, those the spectral loop takes there.
  const AerosolOptics optics = aerosol_optics(disc, rec.dovi_aer, l);
  const float ext = in.aer_model != 0 ? optics.ext : 0.0f;
  w.ext = ext;
  const float tau_aer = ext * in.aod550;
  const float tau_aer_p = ext * in.aod550_plane;
  const float omega = l >= 1              ? rec.dovi_aer.aer_ssa(l)
                      : optics.ext > 0.0f ? optics.sca / optics.ext
                                          : rec.dovi_aer.aer_ssa(1);
  for (int k = 1; k <= prof.n_aer_layers; ++k) prof.aer_od(k) = ext * prof.aer_od55(k);

  if (l >= 1) {
    for (int k = 1; k <= n_quad; ++k) polar.quad_phase_i(k) = rec.dovi_phase.phase_i(l, k);
    if (in.pol_mode != 0) {
      for (int k = 1; k <= n_quad; ++k) {
        polar.quad_phase_q(k) = rec.dovi_phase.phase_q(l, k);
        polar.quad_phase_u(k) = rec.dovi_phase.phase_u(l, k);
      }
    }
  } else {
    // The law of the first interval, as the spectral loop extrapolates the
    // phase matrix there; trunca normalizes the phase function.
    const WlBracket b(disc.wl_disc(1), disc.wl_disc(2), wl_of(disc, l));
    interpolate_phase_matrix(b, 1, 2, rec.dovi_phase, rec.num_quad, in.pol_mode, polar);
  }
  const float f = in.aer_model != 0 ? trunca(polar, rec.num_quad, in.pol_mode) : 0.0f;

  // Similarity scaling by the truncated forward peak (none while f = 0).
  const float d = 1.0f - omega * f;
  const float tau_aer_s = tau_aer * d;
  const float tau_aer_p_s = tau_aer_p * d;
  const float omega_s = (1.0f - f) * omega / d;
  w.d = {tau_aer_s, tau_aer, tau_ray, omega_s, omega, tau_aer_p_s, tau_aer_p, tau_ray_p};
  return w;
}

void store_depths(int l, const WavelengthDepths& w, DoviDisc& disc) {
  disc.ray_od(l) = w.tau_ray;
  disc.ray_od_plane(l) = w.tau_ray_p;
}

// The path reflectances of wavelength l into the functions (DoviDisc, or
// the ViewFunctions of one view and azimuth).
template <class Functions>
void store_atmref(int l, const AtmRefResult& r, Functions& f) {
  f.rho_atm(1, l) = r.rho_ray;
  f.rho_atm(2, l) = r.rho_mix;
  f.rho_atm(3, l) = r.rho_aer;
  f.rho_atm_q(1, l) = r.q_ray;
  f.rho_atm_q(2, l) = r.q_mix;
  f.rho_atm_q(3, l) = r.q_aer;
  f.rho_atm_u(1, l) = r.u_ray;
  f.rho_atm_u(2, l) = r.u_mix;
  f.rho_atm_u(3, l) = r.u_aer;
}

// The upward transmittances of wavelength l into the functions.
template <class Functions>
void store_upward(int l, const ScatraResult& t, Functions& f) {
  const Transmittances* by_component[4] = {nullptr, &t.ray, &t.mix, &t.aer};
  for (int c = 1; c <= 3; ++c) {
    f.tdir_up(c, l) = by_component[c]->t_ud;
    f.tdif_up(c, l) = by_component[c]->t_uf;
  }
}

void store_scatra(int l, const ScatraResult& t, DoviDisc& disc) {
  const Transmittances* by_component[4] = {nullptr, &t.ray, &t.mix, &t.aer};
  for (int c = 1; c <= 3; ++c) {
    const Transmittances& tc = *by_component[c];
    disc.tdir_down(c, l) = tc.t_dd;
    disc.tdif_down(c, l) = tc.t_df;
    disc.sph_alb(c, l) = tc.s;
  }
  store_upward(l, t, disc);
}

// A solver series that diverges is reported with its wavelength.
template <class Solve>
auto at_wavelength(float wl, Solve&& solve) {
  try {
    return solve();
  } catch (const SolverDivergence& e) {
    throw e.at_wavelength(wl);
  }
}

// Wavelength l on the shared records, as one step of a serial run.
void serial_wavelength(int l, const DiscomInputs& in, int n_layers, const SolverGridSlots& grid,
                       const DiscomRecords& rec, FieldRef rad_field, DoviDisc& disc) {
  const ScatteringRecords solver_rec{rec.dovi_polar, rec.dovi_del, rec.multorder, rec.num_quad,
                                     rec.aeroprof,   rec.dovi_ier, rec.report,    in.numerics};
  const WavelengthDepths w = prepare_wavelength(l, in, rec, disc, rec.dovi_polar, rec.aeroprof);
  store_depths(l, w, disc);
  const float wl = wl_of(disc, l);
  store_atmref(l,
               at_wavelength(wl,
                             [&] {
                               return atmref(in.aer_model, in.aer_profile_flag, w.d,
                                             in.sensor_height, in.mu_s, in.mu_v, in.rel_azimuth,
                                             n_layers, grid, in.pol_mode, rad_field, solver_rec);
                             }),
               disc);
  store_scatra(l,
               at_wavelength(wl,
                             [&] {
                               return scatra(in.aer_profile_flag, w.d.tau_aer_s, w.d.tau_aer_p_s,
                                             w.tau_ray, w.tau_ray_p, w.d.ssa_s, in.sensor_height,
                                             n_layers, grid, in.mu_s, in.mu_v, solver_rec);
                             }),
               disc);
}

// One task of the parallel run: a part of atmref or scatra at one wavelength,
// with its own copies of everything a solver writes.
enum class TaskKind { atm_molecules, atm_aerosol, atm_mixed, transmittances };

struct Task {
  int wl_index;  // into the list of needed wavelengths
  TaskKind kind;
};

struct TaskState {
  TaskState(int hc, int n_az, const DoviIer& ier0, const AeroProf& prof0, const GridRef& dir0)
      : ier(ier0),
        prof(prof0),
        dir_grid(-hc, hc),
        i_work(-hc, hc, 1, n_az),
        q_work(-hc, hc, 1, n_az),
        u_work(-hc, hc, 1, n_az) {
    for (int j = -hc; j <= hc; ++j) dir_grid(j) = dir0(j);
  }
  DoviIer ier;
  Report report;  // held until the results are taken in wavelength order
  AeroProf prof;
  DynOffsetArray<float> dir_grid;
  DynOffsetArray2<float> i_work, q_work, u_work;
  AtmRefResult atm;
  ScatraResult transmittances;
  std::exception_ptr failure;
};

// Everything a serial run would have done at one wavelength, from its tasks.
struct WavelengthSlot {
  int l = 0;
  WavelengthDepths depths{};
  std::unique_ptr<DoviPolar> polar;  // the phase matrix and its expansion at l
  int task[4] = {-1, -1, -1, -1};    // by TaskKind, -1 when not needed
};

// The depths and expanded phase matrices of the needed wavelengths, in
// wavelength order: each phase matrix starts from the previous one, as the
// shared record does.
std::vector<WavelengthSlot> wavelength_slots(const DiscomInputs& in, const DiscomRecords& rec,
                                             const DoviDisc& disc, const WlFlags& needed) {
  std::vector<WavelengthSlot> slots;
  AeroProf prof = rec.aeroprof;
  const DoviPolar* previous = &rec.dovi_polar;
  for (int l = first_wl_uv; l <= 20; ++l) {
    if (!needed(l)) continue;
    WavelengthSlot s;
    s.l = l;
    s.polar = std::make_unique<DoviPolar>(*previous);
    s.depths = prepare_wavelength(l, in, rec, disc, *s.polar, prof);
    previous = s.polar.get();
    slots.push_back(std::move(s));
  }
  return slots;
}

// The solver runs of every wavelength as tasks (noted in their slots), the
// expensive aerosol and mixed ones first.
std::vector<Task> solver_tasks(const DiscomInputs& in, std::vector<WavelengthSlot>& slots) {
  std::vector<Task> tasks;
  auto add = [&](TaskKind kind) {
    for (int w = 0; w < static_cast<int>(slots.size()); ++w) {
      slots[static_cast<std::size_t>(w)].task[static_cast<int>(kind)] =
          static_cast<int>(tasks.size());
      tasks.push_back({w, kind});
    }
  };
  const bool above_ground = in.sensor_height > 0.0f;
  if (above_ground && in.aer_model != 0) {
    add(TaskKind::atm_mixed);
    add(TaskKind::atm_aerosol);
  }
  if (above_ground) add(TaskKind::atm_molecules);
  add(TaskKind::transmittances);
  return tasks;
}

}  // namespace

WlFlags discom(const DiscomInputs& in, int n_layers, const SolverGridSlots& grid,
               const DiscomRecords& rec, DoviDisc& disc) {
  return discom(in, n_layers, grid, rec,
                discrete_wavelengths_needed(disc.wl_disc, rec.dovi_ffu.wl_inf, rec.dovi_ffu.wl_sup),
                disc);
}

WlFlags discom(const DiscomInputs& in, int n_layers, const SolverGridSlots& grid,
               const DiscomRecords& rec, const WlFlags& needed, DoviDisc& disc) {
  const int hc = grid.half_count;
  const int n_az = grid.az_count;
  // The intensity field is carried from one solver call to the next, as a
  // serial run does: a solver stopping on a layering error leaves it as it was.
  DynOffsetArray2<float> rad_work(-hc, hc, 1, n_az);
  const FieldRef rad_field(rad_work, -hc, hc, 1, n_az);
  disc.first_l = first_needed(needed);
  auto serial_from = [&](int first_l) {
    for (int l = first_l; l <= 20; ++l) {
      if (needed(l)) serial_wavelength(l, in, n_layers, grid, rec, rad_field, disc);
    }
  };

  // A run that has already met an error (whose flag stops every later
  // layering) goes the serial way.
  const int threads = resolve_threads(in.threads);
  if (threads <= 1 || rec.dovi_ier.error_flag != 0) {
    serial_from(first_wl_uv);
    return needed;
  }

  // The depths and expanded phase matrices, then the tasks.
  std::vector<WavelengthSlot> slots = wavelength_slots(in, rec, disc, needed);
  const std::vector<Task> tasks = solver_tasks(in, slots);
  const bool above_ground = in.sensor_height > 0.0f;

  std::vector<std::unique_ptr<TaskState>> states(tasks.size());
  auto run_task = [&](int t) {
    const Task& task = tasks[static_cast<std::size_t>(t)];
    const WavelengthSlot& slot = slots[static_cast<std::size_t>(task.wl_index)];
    auto st =
        std::make_unique<TaskState>(hc, n_az, rec.dovi_ier, rec.aeroprof, grid.dir_grid.view());
    // The user profile at this wavelength, as the serial run rescales it.
    for (int k = 1; k <= st->prof.n_aer_layers; ++k) {
      st->prof.aer_od(k) = slot.depths.ext * st->prof.aer_od55(k);
    }
    const SolverGridSlots task_grid{hc, n_az, st->dir_grid, grid.cos_weights, grid.az_grid};
    const ScatteringRecords solver_rec{*slot.polar, rec.dovi_del, rec.multorder, rec.num_quad,
                                       st->prof,    st->ier,      st->report,    in.numerics};
    const WavelengthDepths& w = slot.depths;
    try {
      if (task.kind == TaskKind::transmittances) {
        st->transmittances =
            scatra(in.aer_profile_flag, w.d.tau_aer_s, w.d.tau_aer_p_s, w.tau_ray, w.tau_ray_p,
                   w.d.ssa_s, in.sensor_height, n_layers, task_grid, in.mu_s, in.mu_v, solver_rec);
      } else {
        const AtmRefPart part = task.kind == TaskKind::atm_molecules ? AtmRefPart::molecules
                                : task.kind == TaskKind::atm_aerosol ? AtmRefPart::aerosol
                                                                     : AtmRefPart::mixed;
        atmref_part(part, in.aer_profile_flag, w.d, in.sensor_height, in.mu_s, in.mu_v,
                    in.rel_azimuth, n_layers, task_grid, in.pol_mode,
                    FieldRef(st->i_work, -hc, hc, 1, n_az), FieldRef(st->q_work, -hc, hc, 1, n_az),
                    FieldRef(st->u_work, -hc, hc, 1, n_az), solver_rec, st->atm);
      }
    } catch (...) {
      st->failure = std::current_exception();
    }
    states[static_cast<std::size_t>(t)] = std::move(st);
  };
  parallel_for(static_cast<int>(tasks.size()), threads, run_task);

  // The results in wavelength order. A wavelength whose tasks met an error
  // flag or an exception is computed again, with all that follow, the serial
  // way from the state a serial run would have reached there: its messages,
  // its field carry-over and its exception are then exactly a serial run's.
  auto state = [&](const WavelengthSlot& s, TaskKind kind) -> TaskState* {
    const int t = s.task[static_cast<int>(kind)];
    return t < 0 ? nullptr : states[static_cast<std::size_t>(t)].get();
  };
  const AeroProf entry_prof = rec.aeroprof;
  bool extended = false;
  const WavelengthSlot* last_done = nullptr;
  for (const WavelengthSlot& s : slots) {
    bool regular = true;
    for (int k = 0; k < 4; ++k) {
      const TaskState* st = state(s, static_cast<TaskKind>(k));
      if (st && (st->failure || st->ier.error_flag != rec.dovi_ier.error_flag)) regular = false;
    }
    if (!regular) {
      // The shared records as a serial run leaves them before wavelength s.l.
      if (last_done) {
        rec.dovi_polar = *last_done->polar;
        const TaskState* carrier = state(*last_done, TaskKind::atm_mixed);
        if (!carrier) carrier = state(*last_done, TaskKind::atm_molecules);
        if (carrier) rad_work = carrier->i_work;
      }
      serial_from(s.l);
      return needed;
    }
    for (int k = 0; k < 4; ++k) {
      const TaskState* st = state(s, static_cast<TaskKind>(k));
      if (!st) continue;
      rec.report.append(st->report);
      if (aer_profile_extended(st->prof) && !aer_profile_extended(entry_prof)) extended = true;
    }
    store_depths(s.l, s.depths, disc);
    if (above_ground) {
      const AtmRefResult none;
      const TaskState* m = state(s, TaskKind::atm_molecules);
      const TaskState* a = state(s, TaskKind::atm_aerosol);
      const TaskState* x = state(s, TaskKind::atm_mixed);
      store_atmref(
          s.l,
          atmref_merge(in.aer_model, in.pol_mode, m->atm, a ? a->atm : none, x ? x->atm : none),
          disc);
    } else {
      store_atmref(s.l, AtmRefResult{}, disc);
    }
    store_scatra(s.l, state(s, TaskKind::transmittances)->transmittances, disc);
    last_done = &s;

    // The shared records as a serial run leaves them after wavelength s.l:
    // the profile extended on first use and rescaled to s.l, the phase
    // matrix of s.l, the geometry slots of the last solver call (scatra's).
    if (extended) extend_aer_profile(rec.aeroprof);
    for (int k = 1; k <= rec.aeroprof.n_aer_layers; ++k) {
      rec.aeroprof.aer_od(k) = s.depths.ext * rec.aeroprof.aer_od55(k);
    }
    const TaskState* t = state(s, TaskKind::transmittances);
    for (int j = -hc; j <= hc; ++j) grid.dir_grid(j) = t->dir_grid(j);
  }
  if (last_done) rec.dovi_polar = *last_done->polar;
  return needed;
}

namespace {

// The functions of wavelength l of every azimuth entry from its atmref
// results and the upward transmittances of its view.
void store_views(int l, const ViewSet& views, const std::vector<AtmRefResult>& atm,
                 const std::vector<ScatraResult>& up, std::vector<ViewFunctions>& out) {
  for (std::size_t a = 0; a < out.size(); ++a) {
    store_atmref(l, atm[a], out[a]);
    store_upward(l, up[static_cast<std::size_t>(views.view_of(static_cast<int>(a)))], out[a]);
  }
}

void take_failures(ViewSynthesis& w, std::vector<std::exception_ptr>& failure) {
  for (std::size_t v = 0; v < failure.size(); ++v) {
    if (!failure[v]) failure[v] = w.failure[v];
    w.failure[v] = nullptr;
  }
}

// One task of the parallel discom_views, with its own copies of everything
// a solver writes.
struct ViewTaskState {
  ViewTaskState(const DoviIer& ier0, const AeroProf& prof0, const DirGridRef& dir0, int top,
                const ViewSet& views)
      : ier(ier0),
        prof(prof0),
        dir_grid(-top, top),
        work(views.synthesis()),
        iso_work(views.one_entry_each()) {
    for (int j = -top; j <= top; ++j) dir_grid(j) = dir0(j);
  }
  DoviIer ier;
  Report report;
  AeroProf prof;
  DynOffsetArray<float> dir_grid;
  ViewSynthesis work, iso_work;
  std::vector<AtmRefResult> atm;
  ScatraResult base;
  std::vector<ScatraResult> up;
  std::exception_ptr exception;
};

}  // namespace

WlFlags discom_views(const DiscomInputs& in, int n_layers, const SolverGridSlots& grid,
                     const DiscomRecords& rec, const WlFlags& needed, const ViewSet& views,
                     DoviDisc& disc, std::vector<ViewFunctions>& out,
                     std::vector<std::exception_ptr>& failure,
                     const std::function<void(int)>& after) {
  disc.first_l = first_needed(needed);
  out.assign(views.azimuth.size(), ViewFunctions{});
  failure.assign(static_cast<std::size_t>(views.count()), nullptr);
  const int threads = resolve_threads(in.threads);
  if (threads <= 1 || rec.dovi_ier.error_flag != 0) {
    const ScatteringRecords solver_rec{rec.dovi_polar, rec.dovi_del, rec.multorder, rec.num_quad,
                                       rec.aeroprof,   rec.dovi_ier, rec.report,    in.numerics};
    // The work values are carried from one solver call to the next, as the
    // serial run carries its intensity field.
    ViewSynthesis work = views.synthesis();
    ViewSynthesis iso_work = views.one_entry_each();
    std::vector<AtmRefResult> atm;
    std::vector<ScatraResult> up;
    for (int l = first_wl_uv; l <= 20; ++l) {
      if (!needed(l)) continue;
      const WavelengthDepths w = prepare_wavelength(l, in, rec, disc, rec.dovi_polar, rec.aeroprof);
      store_depths(l, w, disc);
      atmref_views(in.aer_model, in.aer_profile_flag, w.d, in.sensor_height, in.mu_s, views,
                   n_layers, grid, in.pol_mode, work, solver_rec, atm);
      take_failures(work, failure);
      const ScatraResult t = scatra_views(in.aer_profile_flag, w.d.tau_aer_s, w.d.tau_aer_p_s,
                                          w.tau_ray, w.tau_ray_p, w.d.ssa_s, in.sensor_height,
                                          n_layers, grid, in.mu_s, views, iso_work, solver_rec, up);
      take_failures(iso_work, failure);
      store_scatra(l, t, disc);
      store_views(l, views, atm, up, out);
      if (after) after(l);
    }
    return needed;
  }

  // In parallel: the depths and expanded phase matrices in wavelength order
  // (each phase matrix starts from the previous one), then the solver runs
  // of every wavelength as independent tasks, taken in wavelength order.
  const int top = grid.half_count + views.count() - 1;
  std::vector<WavelengthSlot> slots = wavelength_slots(in, rec, disc, needed);
  const std::vector<Task> tasks = solver_tasks(in, slots);
  const bool above_ground = in.sensor_height > 0.0f;
  std::vector<std::unique_ptr<ViewTaskState>> states(tasks.size());
  parallel_for(static_cast<int>(tasks.size()), threads, [&](int t) {
    const Task& task = tasks[static_cast<std::size_t>(t)];
    const WavelengthSlot& slot = slots[static_cast<std::size_t>(task.wl_index)];
    auto st =
        std::make_unique<ViewTaskState>(rec.dovi_ier, rec.aeroprof, grid.dir_grid, top, views);
    for (int k = 1; k <= st->prof.n_aer_layers; ++k) {
      st->prof.aer_od(k) = slot.depths.ext * st->prof.aer_od55(k);
    }
    const SolverGridSlots task_grid{grid.half_count, grid.az_count, st->dir_grid, grid.cos_weights,
                                    grid.az_grid};
    const ScatteringRecords solver_rec{*slot.polar, rec.dovi_del, rec.multorder, rec.num_quad,
                                       st->prof,    st->ier,      st->report,    in.numerics};
    const WavelengthDepths& w = slot.depths;
    try {
      if (task.kind == TaskKind::transmittances) {
        st->base = scatra_views(in.aer_profile_flag, w.d.tau_aer_s, w.d.tau_aer_p_s, w.tau_ray,
                                w.tau_ray_p, w.d.ssa_s, in.sensor_height, n_layers, task_grid,
                                in.mu_s, views, st->iso_work, solver_rec, st->up);
      } else {
        const AtmRefPart part = task.kind == TaskKind::atm_molecules ? AtmRefPart::molecules
                                : task.kind == TaskKind::atm_aerosol ? AtmRefPart::aerosol
                                                                     : AtmRefPart::mixed;
        st->atm.assign(views.azimuth.size(), AtmRefResult{});
        atmref_part_views(part, in.aer_profile_flag, w.d, in.sensor_height, in.mu_s, views,
                          n_layers, task_grid, in.pol_mode, st->work, solver_rec, st->atm);
      }
    } catch (...) {
      st->exception = std::current_exception();
    }
    states[static_cast<std::size_t>(t)] = std::move(st);
  });

  auto state = [&](const WavelengthSlot& s, TaskKind kind) -> ViewTaskState* {
    const int t = s.task[static_cast<int>(kind)];
    return t < 0 ? nullptr : states[static_cast<std::size_t>(t)].get();
  };
  const AeroProf entry_prof = rec.aeroprof;
  bool extended = false;
  std::vector<AtmRefResult> atm;
  for (const WavelengthSlot& s : slots) {
    for (int k = 0; k < 4; ++k) {
      ViewTaskState* st = state(s, static_cast<TaskKind>(k));
      if (!st) continue;
      // A task that threw or met an error ends the solve as the serial way
      // would end or mark it (the caller then solves its scenes alone).
      if (st->exception) std::rethrow_exception(st->exception);
      rec.report.append(st->report);
      if (st->ier.error_flag != rec.dovi_ier.error_flag) rec.dovi_ier = st->ier;
      take_failures(st->work, failure);
      take_failures(st->iso_work, failure);
      if (aer_profile_extended(st->prof) && !aer_profile_extended(entry_prof)) extended = true;
    }
    store_depths(s.l, s.depths, disc);
    atm.assign(views.azimuth.size(), AtmRefResult{});
    if (above_ground) {
      const AtmRefResult none;
      const ViewTaskState* m = state(s, TaskKind::atm_molecules);
      const ViewTaskState* a = state(s, TaskKind::atm_aerosol);
      const ViewTaskState* x = state(s, TaskKind::atm_mixed);
      for (std::size_t e = 0; e < atm.size(); ++e) {
        atm[e] = atmref_merge(in.aer_model, in.pol_mode, m->atm[e], a ? a->atm[e] : none,
                              x ? x->atm[e] : none);
      }
    }
    const ViewTaskState* t = state(s, TaskKind::transmittances);
    store_scatra(s.l, t->base, disc);
    store_views(s.l, views, atm, t->up, out);
    // The shared records as a serial run leaves them after wavelength s.l.
    rec.dovi_polar = *s.polar;
    if (extended) extend_aer_profile(rec.aeroprof);
    for (int k = 1; k <= rec.aeroprof.n_aer_layers; ++k) {
      rec.aeroprof.aer_od(k) = s.depths.ext * rec.aeroprof.aer_od55(k);
    }
    if (after) after(s.l);
  }
  return needed;
}

}  // namespace dov

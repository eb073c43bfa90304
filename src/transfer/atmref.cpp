/*
 * Gets path reflectances by running the os and ospol solvers on molecular, aerosol and mixed
 * optical depths and dividing the radiance they leave by mu_s. There are two parallel routes: one
 * view, read from a single field element, and many views, read by azimuth entry from a
 * ViewSynthesis. In both, a part sets the geometry slots, runs a solver, then copies out its
 * values before another run can replace them. The whole-atmosphere functions run molecules first,
 * because the case without aerosol is filled from the molecular values, while atmref_merge
 * combines parts that were run into separate results.
 */
#include "transfer/atmref.h"

#include "transfer/os.h"
#include "transfer/ospol.h"

namespace dov {

void atmref_part(AtmRefPart part, int profile_flag, const AtmRefDepths& d, float sensor_height,
                 float mu_s, float mu_v, float rel_azimuth, int n_layers,
                 const SolverGridSlots& grid, int pol_mode, FieldRef rad_field, FieldRef q_field,
                 FieldRef u_field, const ScatteringRecords& rec, AtmRefResult& out) {
  const int hc = grid.half_count;
  // The view geometry must be in the grid before a solver runs, as the result is read back from
  // row -hc. Parts run at the same time each need their own slot storage and work fields, since
  // each part writes them.
  grid.set_slots(-mu_s, mu_v);
  const SolverGrid sg = grid.solver();
  // These lambdas read the field at the moment they are called, so call them after the run whose
  // result is wanted and before the next one. mu_s must not be 0.
  auto I = [&] { return rad_field(-hc, 1) / mu_s; };
  auto Q = [&] { return q_field(-hc, 1) / mu_s; };
  auto U = [&] { return u_field(-hc, 1) / mu_s; };
  auto run_ospol = [&](float ta, float tr, float ssa, float ta_p, float tr_p) {
    ospol(profile_flag, ta, tr, ssa, ta_p, tr_p, sensor_height, rel_azimuth, n_layers, sg,
          rad_field, q_field, u_field, rec);
  };
  auto run_os = [&](float ta, float tr, float ssa, float ta_p, float tr_p) {
    os(profile_flag, ta, tr, ssa, ta_p, tr_p, sensor_height, rel_azimuth, n_layers, sg, rad_field,
       rec);
  };

  switch (part) {
    case AtmRefPart::molecules:  // always with the polarized solver
      run_ospol(0.0f, d.tau_ray, d.ssa, 0.0f, d.tau_ray_p);
      out.rho_ray = I();
      if (pol_mode == 1) {
        out.q_ray = out.q_mix = Q();
        out.u_ray = out.u_mix = U();
      } else {
        // With pol_mode 1 rho_mix is not set here; it comes from the mixed part or from
        // atmref_without_aerosol. With pol_mode 0 Q and U keep their initial 0 and 999.
        out.rho_mix = out.rho_ray;
        if (pol_mode != 0) {
          out.q_ray = out.q_mix = Q();
          out.u_ray = out.u_mix = U();
        }
      }
      break;
    case AtmRefPart::aerosol:
      if (pol_mode != 1) {
        run_os(d.tau_aer_s, 0.0f, d.ssa_s, d.tau_aer_p_s, 0.0f);
        // Read the intensity now: the ospol run below uses the same rad_field.
        out.rho_aer = I();
      }
      if (pol_mode != 0) {
        run_ospol(d.tau_aer, 0.0f, d.ssa, d.tau_aer_p, 0.0f);
        out.q_aer = Q();
        out.u_aer = U();
        // With pol_mode 2, for example, rho_aer stays the os value from tau_aer_s, while q_aer and
        // u_aer come from ospol with the unscaled tau_aer.
        if (pol_mode == 1) out.rho_aer = I();
      }
      break;
    case AtmRefPart::mixed:
      if (pol_mode != 1) {
        // Only the aerosol depths and albedo have a scaled form; tau_ray is the same in both runs.
        run_os(d.tau_aer_s, d.tau_ray, d.ssa_s, d.tau_aer_p_s, d.tau_ray_p);
        out.rho_mix = I();
      }
      if (pol_mode != 0) {
        run_ospol(d.tau_aer, d.tau_ray, d.ssa, d.tau_aer_p, d.tau_ray_p);
        out.q_mix = Q();
        out.u_mix = U();
        if (pol_mode == 1) out.rho_mix = I();
      }
      break;
  }
}

void atmref_part_views(AtmRefPart part, int profile_flag, const AtmRefDepths& d,
                       float sensor_height, float mu_s, const ViewSet& views, int n_layers,
                       const SolverGridSlots& grid, int pol_mode, ViewSynthesis& work,
                       const ScatteringRecords& rec, std::vector<AtmRefResult>& out) {
  grid.set_view_slots(-mu_s, views);
  const SolverGrid sg = grid.solver();
  // One solver run serves all views. The caller sizes out beforehand, and its size also bounds the
  // reads from work, so it must match the number of azimuth entries.
  const std::size_t n = out.size();
  auto run_ospol = [&](float ta, float tr, float ssa, float ta_p, float tr_p) {
    ospol(profile_flag, ta, tr, ssa, ta_p, tr_p, sensor_height, n_layers, sg, work, rec);
  };
  auto run_os = [&](float ta, float tr, float ssa, float ta_p, float tr_p) {
    os(profile_flag, ta, tr, ssa, ta_p, tr_p, sensor_height, n_layers, sg, work, rec);
  };
  auto I = [&](std::size_t a) { return work.i[a] / mu_s; };
  auto Q = [&](std::size_t a) { return work.q[a] / mu_s; };
  auto U = [&](std::size_t a) { return work.u[a] / mu_s; };
  switch (part) {
    case AtmRefPart::molecules:  // always with the polarized solver
      run_ospol(0.0f, d.tau_ray, d.ssa, 0.0f, d.tau_ray_p);
      for (std::size_t a = 0; a < n; ++a) {
        AtmRefResult& o = out[a];
        o.rho_ray = I(a);
        if (pol_mode == 1) {
          o.q_ray = o.q_mix = Q(a);
          o.u_ray = o.u_mix = U(a);
        } else {
          o.rho_mix = o.rho_ray;
          if (pol_mode != 0) {
            o.q_ray = o.q_mix = Q(a);
            o.u_ray = o.u_mix = U(a);
          }
        }
      }
      break;
    case AtmRefPart::aerosol:
      if (pol_mode != 1) {
        run_os(d.tau_aer_s, 0.0f, d.ssa_s, d.tau_aer_p_s, 0.0f);
        // Copied for every view before ospol reuses work.
        for (std::size_t a = 0; a < n; ++a) out[a].rho_aer = I(a);
      }
      if (pol_mode != 0) {
        run_ospol(d.tau_aer, 0.0f, d.ssa, d.tau_aer_p, 0.0f);
        for (std::size_t a = 0; a < n; ++a) {
          out[a].q_aer = Q(a);
          out[a].u_aer = U(a);
          if (pol_mode == 1) out[a].rho_aer = I(a);
        }
      }
      break;
    case AtmRefPart::mixed:
      if (pol_mode != 1) {
        run_os(d.tau_aer_s, d.tau_ray, d.ssa_s, d.tau_aer_p_s, d.tau_ray_p);
        for (std::size_t a = 0; a < n; ++a) out[a].rho_mix = I(a);
      }
      if (pol_mode != 0) {
        run_ospol(d.tau_aer, d.tau_ray, d.ssa, d.tau_aer_p, d.tau_ray_p);
        for (std::size_t a = 0; a < n; ++a) {
          out[a].q_mix = Q(a);
          out[a].u_mix = U(a);
          if (pol_mode == 1) out[a].rho_mix = I(a);
        }
      }
      break;
  }
}

// Needs the molecular values already in out. The aerosol U becomes 0 here, not 999, whereas u_mix
// takes over a 999 from u_ray.
void atmref_without_aerosol(AtmRefResult& out) {
  out.rho_mix = out.rho_ray;
  out.q_mix = out.q_ray;
  out.u_mix = out.u_ray;
  out.rho_aer = out.q_aer = out.u_aer = 0.0f;
}

AtmRefResult atmref_merge(int aer_model, int pol_mode, const AtmRefResult& molecules,
                          const AtmRefResult& aerosol, const AtmRefResult& mixed) {
  AtmRefResult out = molecules;
  // The aerosol and mixed results are not read in this case, so they may be left at their
  // defaults.
  if (aer_model == 0) {
    atmref_without_aerosol(out);
    return out;
  }
  out.rho_aer = aerosol.rho_aer;
  out.q_aer = aerosol.q_aer;
  out.u_aer = aerosol.u_aer;
  out.rho_mix = mixed.rho_mix;
  // With pol_mode 0 the Q and U of the mixed atmosphere stay as the molecular part left them, 0
  // and 999.
  if (pol_mode != 0) {
    out.q_mix = mixed.q_mix;
    out.u_mix = mixed.u_mix;
  }
  return out;
}

AtmRefResult atmref(int aer_model, int profile_flag, const AtmRefDepths& d, float sensor_height,
                    float mu_s, float mu_v, float rel_azimuth, int n_layers,
                    const SolverGridSlots& grid, int pol_mode, FieldRef rad_field,
                    const ScatteringRecords& rec) {
  AtmRefResult out;
  if (sensor_height <= 0.0f) return out;  // no path between the ground and the sensor

  const int hc = grid.half_count;
  // These arrays back the two references below and have to outlive all three parts.
  DynOffsetArray2<float> q_work(-hc, hc, 1, grid.az_count);
  DynOffsetArray2<float> u_work(-hc, hc, 1, grid.az_count);
  const FieldRef q_field(q_work, -hc, hc, 1, grid.az_count);
  const FieldRef u_field(u_work, -hc, hc, 1, grid.az_count);
  // The three parts share the work fields, one after the other: a solver that
  // stops on a layering error leaves the previous part's field for the next.
  auto part = [&](AtmRefPart p) {
    atmref_part(p, profile_flag, d, sensor_height, mu_s, mu_v, rel_azimuth, n_layers, grid,
                pol_mode, rad_field, q_field, u_field, rec, out);
  };
  part(AtmRefPart::molecules);
  if (aer_model == 0) {
    atmref_without_aerosol(out);
    return out;
  }
  part(AtmRefPart::aerosol);
  part(AtmRefPart::mixed);
  return out;
}

void atmref_views(int aer_model, int profile_flag, const AtmRefDepths& d, float sensor_height,
                  float mu_s, const ViewSet& views, int n_layers, const SolverGridSlots& grid,
                  int pol_mode, ViewSynthesis& work, const ScatteringRecords& rec,
                  std::vector<AtmRefResult>& out) {
  // Done before the early return, so a ground-level sensor yields one default entry per view and
  // nothing from an earlier call remains.
  out.assign(views.azimuth.size(), AtmRefResult{});
  if (sensor_height <= 0.0f) return;  // no path between the ground and the sensor
  auto part = [&](AtmRefPart p) {
    atmref_part_views(p, profile_flag, d, sensor_height, mu_s, views, n_layers, grid, pol_mode,
                      work, rec, out);
  };
  part(AtmRefPart::molecules);
  if (aer_model == 0) {
    for (AtmRefResult& o : out) atmref_without_aerosol(o);
    return;
  }
  part(AtmRefPart::aerosol);
  part(AtmRefPart::mixed);
}

}  // namespace dov

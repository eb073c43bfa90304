#include "transfer/discom.h"

#include <algorithm>

#include "transfer/atmref.h"
#include "transfer/odrayl.h"
#include "transfer/scatra.h"
#include "transfer/solver_divergence.h"
#include "transfer/trunca.h"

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
  for (int l = 1; l <= 20; ++l) {
    const bool below = l <= last_below_test && wl(l) < lo && wl(l + 1) < lo;
    const bool above = l >= first_above_test && wl(l) > hi && wl(l - 1) > hi;
    needed(l) = !below && !above;
  }
  return needed;
}

WlFlags discom(const DiscomInputs& in, int n_layers, const SolverGridSlots& grid,
               const DiscomRecords& rec, DoviDisc& disc) {
  const WlFlags needed =
      discrete_wavelengths_needed(disc.wl_disc, rec.dovi_ffu.wl_inf, rec.dovi_ffu.wl_sup);
  const ScatteringRecords solver_rec{rec.dovi_polar, rec.dovi_del, rec.multorder, rec.num_quad,
                                     rec.aeroprof,   rec.dovi_ier, rec.report};
  DoviPolar& polar = rec.dovi_polar;
  AeroProf& prof = rec.aeroprof;
  const int n_quad = rec.num_quad.n_quad;
  DynOffsetArray2<float> rad_work(-grid.half_count, grid.half_count, 1, grid.az_count);
  const FieldRef rad_field(rad_work, -grid.half_count, grid.half_count, 1, grid.az_count);

  for (int l = 1; l <= 20; ++l) {
    if (!needed(l)) continue;
    const float tau_ray = odrayl(rec.dovi_atm, rec.dovi_del, disc.wl_disc(l));
    disc.ray_od(l) = tau_ray;
    float tau_ray_p = tau_ray * in.ray_fraction;
    if (in.sensor_code == 0) tau_ray_p = 0.0f;
    if (in.sensor_code == 4) tau_ray_p = tau_ray;
    disc.ray_od_plane(l) = tau_ray_p;

    // With no aerosol (model 0) there is no aerosol depth at any wavelength,
    // whatever the deck's 550 nm depth: aeroso leaves a placeholder extinction
    // of 1 at 0.443 um that must not turn into a black aerosol layer.
    const float ext = in.aer_model != 0 ? rec.dovi_aer.aer_ext(l) : 0.0f;
    const float tau_aer = ext * in.aod550;
    const float tau_aer_p = ext * in.aod550_plane;
    const float omega = rec.dovi_aer.aer_ssa(l);
    for (int k = 1; k <= prof.n_aer_layers; ++k) prof.aer_od(k) = ext * prof.aer_od55(k);

    for (int k = 1; k <= n_quad; ++k) polar.quad_phase_i(k) = rec.dovi_phase.phase_i(l, k);
    if (in.pol_mode != 0) {
      for (int k = 1; k <= n_quad; ++k) {
        polar.quad_phase_q(k) = rec.dovi_phase.phase_q(l, k);
        polar.quad_phase_u(k) = rec.dovi_phase.phase_u(l, k);
      }
    }
    const float f = in.aer_model != 0 ? trunca(polar, rec.num_quad, in.pol_mode) : 0.0f;

    // Similarity scaling by the truncated forward peak (none while f = 0).
    const float d = 1.0f - omega * f;
    const float tau_aer_s = tau_aer * d;
    const float tau_aer_p_s = tau_aer_p * d;
    const float omega_s = (1.0f - f) * omega / d;

    // A solver series that diverges is reported with its wavelength.
    auto at_this_wavelength = [&](auto&& solve) {
      try {
        return solve();
      } catch (const SolverDivergence& e) {
        throw e.at_wavelength(disc.wl_disc(l));
      }
    };
    const AtmRefResult r = at_this_wavelength([&] {
      return atmref(
          in.aer_model, in.aer_profile_flag,
          {tau_aer_s, tau_aer, tau_ray, omega_s, omega, tau_aer_p_s, tau_aer_p, tau_ray_p},
          in.sensor_height, in.mu_s, in.mu_v, in.rel_azimuth, n_layers, grid, in.pol_mode,
          rad_field, solver_rec);
    });
    disc.rho_atm(1, l) = r.rho_ray;
    disc.rho_atm(2, l) = r.rho_mix;
    disc.rho_atm(3, l) = r.rho_aer;
    disc.rho_atm_q(1, l) = r.q_ray;
    disc.rho_atm_q(2, l) = r.q_mix;
    disc.rho_atm_q(3, l) = r.q_aer;
    disc.rho_atm_u(1, l) = r.u_ray;
    disc.rho_atm_u(2, l) = r.u_mix;
    disc.rho_atm_u(3, l) = r.u_aer;

    const ScatraResult t = at_this_wavelength([&] {
      return scatra(in.aer_profile_flag, tau_aer_s, tau_aer_p_s, tau_ray, tau_ray_p, omega_s,
                    in.sensor_height, n_layers, grid, in.mu_s, in.mu_v, solver_rec);
    });
    const Transmittances* by_component[4] = {nullptr, &t.ray, &t.mix, &t.aer};
    for (int c = 1; c <= 3; ++c) {
      const Transmittances& tc = *by_component[c];
      disc.tdir_down(c, l) = tc.t_dd;
      disc.tdif_down(c, l) = tc.t_df;
      disc.tdir_up(c, l) = tc.t_ud;
      disc.tdif_up(c, l) = tc.t_uf;
      disc.sph_alb(c, l) = tc.s;
    }
  }
  return needed;
}

}  // namespace dov

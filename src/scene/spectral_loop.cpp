#include "scene/spectral_loop.h"

#include <cmath>
#include <utility>
#include <vector>

#include "atmosphere/gas_absorption.h"
#include "run/run.h"
#include "solution/scattering_solution.h"
#include "spectra/solar.h"
#include "surface/polarization.h"
#include "transfer/enviro.h"
#include "transfer/interp.h"

namespace dov {

namespace {

// Sums weighted by the solar irradiance times the filter (coef).
struct CoefSums {
  float toa_mixed = 0, toa_mixed_2 = 0, toa_above = 0, toa_under = 0;
  float rho_mix = 0, rho_ray = 0, rho_aer = 0;
  float ph_aer = 0, ph_ray = 0;
  float s_alb_ray = 0, s_alb_aer = 0, s_alb = 0;
  float tau_ray = 0, tau_aer = 0, tau_tot = 0;
  float tau_ray_p = 0, tau_aer_p = 0, tau_tot_p = 0;
  float tau_sca = 0;
  float tg_total = 0, tg_down = 0, tg_up = 0;
  GasTrans gas[7];
  float t_down_ray = 0, t_down_aer = 0, t_down = 0, t_up_ray = 0, t_up_aer = 0, t_up = 0;
  float q_ray = 0, q_aer = 0, q_mix = 0, u_ray = 0, u_aer = 0, u_mix = 0;
  float qph_aer = 0, qph_ray = 0, uph_aer = 0, uph_ray = 0;
  float f_dir = 0, f_dif = 0, f_env = 0;
  float r_atm = 0, r_bg = 0, r_pix = 0;
};

// Sums per micrometre of filter.
struct FilterSums {
  float rad = 0, q_refl = 0, u_refl = 0, q_rad = 0, u_rad = 0;
  float e_dir = 0, e_dif = 0, e_env = 0;
  float l_atm = 0, l_bg = 0, l_pix = 0;
};

GasAbsorption gas_absorption(const Run& run) {
  const RunConfig& c = run.cfg;
  GasAbsorptionInputs in;
  in.atm_model = c.atm_model;
  in.mu_s = run.derived.mu_s;
  in.mu_v = run.derived.mu_v;
  in.uh2o = c.uh2o;
  in.uo3 = c.uo3;
  in.sensor_code = c.sensor_code;
  in.plane_uh2o = c.plane_uh2o;
  in.plane_uo3 = c.plane_uo3;
  in.plane_ref_uh2o = c.plane_ref_uh2o;
  in.plane_ref_uo3 = c.plane_ref_uo3;
  return GasAbsorption(in, run.dovi_atm, run.dovi_planesim);
}

}  // namespace

BandResults spectral_loop(Run& run, const ScatteringSolution& solution, StepTable& steps) {
  const RunConfig& c = run.cfg;
  const RunDerived& d = run.derived;
  const float mu_s = d.mu_s, mu_v = d.mu_v;
  const GasAbsorption gas = gas_absorption(run);
  CoefSums cs;
  FilterSums fs;
  float filter_integral = 0.0f, solar_integral = 0.0f;
  constexpr int o2 = static_cast<int>(Gas::oxygen);

  steps = StepTable();
  const float model_rop = surface_rop(c);

  for (int l = c.first_step; l <= c.last_step; ++l) {
    float sbor = run.dovi_ffu.filter(l);
    if (l == c.first_step) sbor = sbor * 0.5f;
    if (l == c.last_step && l != c.first_step) sbor = sbor * 0.5f;
    if (c.band_code == -1) sbor = 1.0f / step;

    const float r_target = run.target_refl(l);
    const float r_env = run.env_refl(l);
    const float wl = wavelength_of_step(l);
    // The step table's lines come after the loop: the models' lines of a
    // step wait with it.
    Report& messages = c.band_code == -2 ? steps.pending : run.report;
    const float t_h2o_half =
        gas.transmittances(wl, WaterContent::half, run.dovi_ier, messages)[Gas::water_vapour].total;
    GasTransmittances t = gas.transmittances(wl, WaterContent::full, run.dovi_ier, messages);
    for (int g = 0; g < n_gases; ++g) {
      if (g == o2) continue;  // the oxygen transmittances are never flushed
      for (float* v : {&t.gas[g].down, &t.gas[g].up, &t.gas[g].total}) {
        if (*v < 1e-7f) *v = 0.0f;
      }
    }

    const float swl = solirr(wl, messages) * d.sun_distance_factor;
    const float coef = swl * (sbor * step);
    const InterpResult ip =
        interp(c.aer_model, c.sensor_code, wl, c.aod550, c.aod550_plane, d.cos_scatter, mu_s, mu_v,
               d.pol_mode, solution.functions, solution.aerosol, run.dovi_del);

    // Gas products: water, ozone, CO2, O2, N2O, CH4, CO (the total starts with ozone).
    const auto& w = t.gas[0];
    const auto& oz = t.gas[1];
    const auto& co2 = t.gas[2];
    const auto& ox = t.gas[3];
    const auto& n2o = t.gas[4];
    const auto& ch4 = t.gas[5];
    const auto& co = t.gas[6];
    const float tg_down = w.down * oz.down * co2.down * ox.down * n2o.down * ch4.down * co.down;
    const float tg_up = w.up * oz.up * co2.up * ox.up * n2o.up * ch4.up * co.up;
    const float tg_total =
        oz.total * w.total * co2.total * ox.total * n2o.total * ch4.total * co.total;
    const float tg_no_h2o = oz.total * co2.total * ox.total * n2o.total * ch4.total * co.total;
    const float tg_half_h2o =
        oz.total * t_h2o_half * co2.total * ox.total * n2o.total * ch4.total * co.total;
    filter_integral += sbor * step;
    solar_integral += coef;

    const float dif_ray = ip.t_up_ray - std::exp(-ip.tau_ray_p / mu_v);
    const float dif_aer = ip.t_up_aer - std::exp(-ip.tau_aer_p / mu_v);

    // Surface term and background reflectance.
    float rho_surf = 0.0f, rho_bg = 0.0f;
    const float tau_p = ip.tau_ray_p + ip.tau_aer_p;
    if (c.brdf_flag == 1) {
      // The sun's direct beam reaches the ground through the whole
      // atmosphere, whatever the sensor's height; only the view path lies
      // below the sensor. t_down is the whole column's, so t_down - td_s is
      // the diffuse sky light at the ground (never negative).
      const float td_s = std::exp(-(ip.tau_ray + ip.tau_aer) / mu_s);
      const float td_v = std::exp(-tau_p / mu_v);
      const float tf_s = ip.t_down - td_s;
      const float tf_v = ip.t_up - td_v;
      rho_bg = run.brdf_alb(l);
      rho_surf =
          td_s * r_target * td_v + tf_s * run.robar(l) * td_v + tf_v * run.ropbar(l) * td_s +
          rho_bg * tf_s * tf_v +
          ((tf_s + td_s) * (td_v + tf_v) * ip.s_alb * rho_bg * rho_bg) / (1.0f - ip.s_alb * rho_bg);
    } else {
      const EnviroResult env = enviro(dif_ray, dif_aer, c.target_radius, c.sensor_height, mu_v);
      rho_bg = (1.0f - env.env_fraction) * r_env + env.env_fraction * r_target;
      const float td_v = std::exp(-tau_p / mu_v);
      const float den = 1.0f - rho_bg * ip.s_alb;
      rho_surf = (ip.t_up - td_v) * (rho_bg * ip.t_down) / den + ip.t_down * r_target * td_v / den;
    }

    // Atmospheric terms, the aerosol above, mixed with or below the water vapour.
    const float r_atm_wv_above = (ip.rho_mix - ip.rho_ray) * tg_total + ip.rho_ray * tg_no_h2o;
    const float r_atm_wv_mixed = (ip.rho_mix - ip.rho_ray) * tg_half_h2o + ip.rho_ray * tg_no_h2o;
    const float r_atm_wv_under = ip.rho_mix * tg_no_h2o;
    const float toa_above = r_atm_wv_above + tg_total * rho_surf;
    const float toa_mixed = r_atm_wv_mixed + tg_total * rho_surf;
    const float toa_under = r_atm_wv_under + tg_total * rho_surf;

    fs.rad += swl * mu_s * toa_mixed / pi * sbor * step;
    if (c.band_code == -2) {
      const StepRow row{wl,        tg_total,
                        ip.t_down, ip.t_up,
                        ip.s_alb,  r_atm_wv_mixed,
                        swl,       r_target,
                        sbor,      d.sun_distance_factor,
                        toa_mixed};
      steps.rows.push_back(row);
      steps.before_row.push_back(std::move(steps.pending));
      steps.pending = Report();
    }

    // Polarization.
    // The ground's polarized reflectance reaches the sensor by the direct
    // paths alone: the sun's beam through the whole atmosphere, the view path
    // below the sensor (for a satellite both the whole column, in one
    // exponential).
    const float td_2 = c.sensor_code == 4
                           ? std::exp(-tau_p * (1.0f / mu_v + 1.0f / mu_s))
                           : std::exp(-(ip.tau_ray + ip.tau_aer) / mu_s) * std::exp(-tau_p / mu_v);
    // A ground cannot reflect more polarized light than light. The vegetation
    // and glint models give Q and U apart from the ground's reflectance (the
    // vegetation model at grazing angles, or a glint of another wind than the
    // ocean's, exceeds it): there they are held within the reflectance in the
    // view direction, a degree of polarization of 100 %. The user's Q and U
    // are refused beyond it instead, so they are never scaled.
    float surf_q = c.surf_q, surf_u = c.surf_u;
    if (model_rop > r_target) {
      const float scale = r_target > 0.0f ? r_target / model_rop : 0.0f;
      surf_q = c.surf_q * scale;
      surf_u = c.surf_u * scale;
    }
    const float q_app =
        (ip.q_mix - ip.q_ray) * tg_half_h2o + ip.q_ray * tg_no_h2o + tg_total * surf_q * td_2;
    const float u_app =
        (ip.u_mix - ip.u_ray) * tg_half_h2o + ip.u_ray * tg_no_h2o + tg_total * surf_u * td_2;
    fs.q_rad += mu_s * swl * q_app / pi * (sbor * step);
    fs.u_rad += mu_s * swl * u_app / pi * (sbor * step);
    fs.q_refl += q_app * (sbor * step);
    fs.u_refl += u_app * (sbor * step);

    // Accumulations weighted by coef.
    cs.toa_mixed += coef * toa_mixed;
    cs.toa_mixed_2 += coef * toa_mixed;
    cs.toa_above += coef * toa_above;
    cs.toa_under += coef * toa_under;
    cs.rho_mix += coef * ip.rho_mix;
    cs.rho_ray += coef * ip.rho_ray;
    cs.rho_aer += coef * ip.rho_aer;
    cs.ph_aer += coef * ip.ph_aer;
    cs.ph_ray += coef * ip.ph_ray;
    cs.s_alb_ray += coef * ip.s_alb_ray;
    cs.s_alb_aer += coef * ip.s_alb_aer;
    cs.s_alb += coef * ip.s_alb;
    cs.tau_ray += coef * ip.tau_ray;
    cs.tau_aer += coef * ip.tau_aer;
    cs.tau_tot += coef * (ip.tau_ray + ip.tau_aer);
    cs.tau_ray_p += coef * ip.tau_ray_p;
    cs.tau_aer_p += coef * ip.tau_aer_p;
    cs.tau_tot_p += coef * (ip.tau_ray_p + ip.tau_aer_p);
    cs.tau_sca += coef * ip.tau_sca;
    cs.tg_total += coef * tg_total;
    cs.tg_down += coef * tg_down;
    cs.tg_up += coef * tg_up;
    for (int g = 0; g < n_gases; ++g) {
      cs.gas[g].down += coef * t.gas[g].down;
      cs.gas[g].up += coef * t.gas[g].up;
      cs.gas[g].total += coef * t.gas[g].total;
    }
    cs.t_down_ray += coef * ip.t_down_ray;
    cs.t_down_aer += coef * ip.t_down_aer;
    cs.t_down += coef * ip.t_down;
    cs.t_up_ray += coef * ip.t_up_ray;
    cs.t_up_aer += coef * ip.t_up_aer;
    cs.t_up += coef * ip.t_up;
    cs.q_ray += coef * ip.q_ray;
    cs.q_aer += coef * ip.q_aer;
    cs.q_mix += coef * ip.q_mix;
    cs.u_ray += coef * ip.u_ray;
    cs.u_aer += coef * ip.u_aer;
    cs.u_mix += coef * ip.u_mix;
    cs.qph_aer += coef * ip.qph_aer;
    cs.qph_ray += coef * ip.qph_ray;
    cs.uph_aer += coef * ip.uph_aer;
    cs.uph_ray += coef * ip.uph_ray;

    // Irradiance at the ground and its parts.
    const float td_s_tot = std::exp(-(ip.tau_ray + ip.tau_aer) / mu_s);
    const float den = 1.0f - ip.s_alb * rho_bg;
    const float e_tot = ip.t_down * tg_down / den;
    float f_dir = 0.0f, f_dif = 0.0f, f_env = 0.0f;
    if (e_tot > 1e-7f) {
      f_dir = tg_down * td_s_tot / e_tot;
      f_dif = (ip.t_down - td_s_tot) * tg_down / e_tot;
      f_env = (tg_down * rho_bg * ip.s_alb * ip.t_down / den) / e_tot;
    }
    const float e_dir = mu_s * tg_down * td_s_tot * swl;
    const float e_dif = mu_s * (ip.t_down - td_s_tot) * tg_down * swl;
    const float e_env = mu_s * swl * tg_down * rho_bg * ip.s_alb * ip.t_down / den;
    cs.f_dir += coef * f_dir;
    cs.f_dif += coef * f_dif;
    cs.f_env += coef * f_env;
    fs.e_dir += sbor * e_dir * step;
    fs.e_dif += sbor * e_dif * step;
    fs.e_env += sbor * e_env * step;

    // The signal at the sensor and its parts.
    const float td_v = std::exp(-tau_p / mu_v);
    const float r_atm = r_atm_wv_mixed;
    const float r_bg = ip.t_down * rho_bg * (ip.t_up - td_v) * tg_total / den;
    const float r_pix = ip.t_down * r_target * td_v * tg_total / den;
    cs.r_atm += coef * r_atm;
    cs.r_bg += coef * r_bg;
    cs.r_pix += coef * r_pix;
    fs.l_atm += sbor * (r_atm * mu_s * swl / pi) * step;
    fs.l_bg += sbor * (r_bg * mu_s * swl / pi) * step;
    fs.l_pix += sbor * (r_pix * mu_s * swl / pi) * step;
  }

  // Band averages.
  const float si = solar_integral, fi = filter_integral;
  BandResults r;
  r.filter_integral = fi;
  r.solar_integral = si;
  r.toa_refl = cs.toa_mixed / si;
  r.toa_refl_wv_mixed = cs.toa_mixed_2 / si;
  r.toa_refl_wv_above = cs.toa_above / si;
  r.toa_refl_wv_under = cs.toa_under / si;
  r.rho = {cs.rho_ray / si, cs.rho_aer / si, cs.rho_mix / si};
  r.ph.ray = cs.ph_ray / si;
  r.ph.aer = cs.ph_aer / si;
  r.s_alb = {cs.s_alb_ray / si, cs.s_alb_aer / si, cs.s_alb / si};
  r.tau = {cs.tau_ray / si, cs.tau_aer / si, cs.tau_tot / si};
  r.tau_plane = {cs.tau_ray_p / si, cs.tau_aer_p / si, cs.tau_tot_p / si};
  const float tau_sca = cs.tau_sca / si;
  r.tg_global = {cs.tg_down / si, cs.tg_up / si, cs.tg_total / si};
  for (int g = 0; g < n_gases; ++g) {
    r.gas[g] = {cs.gas[g].down / si, cs.gas[g].up / si, cs.gas[g].total / si};
  }
  r.t_down_ray = cs.t_down_ray / si;
  r.t_down_aer = cs.t_down_aer / si;
  r.t_down = cs.t_down / si;
  r.t_up_ray = cs.t_up_ray / si;
  r.t_up_aer = cs.t_up_aer / si;
  r.t_up = cs.t_up / si;
  r.q = {cs.q_ray / si, cs.q_aer / si, cs.q_mix / si};
  r.u = {cs.u_ray / si, cs.u_aer / si, cs.u_mix / si};
  r.qph.ray = cs.qph_ray / si;
  r.qph.aer = cs.qph_aer / si;
  r.uph.ray = cs.uph_ray / si;
  r.uph.aer = cs.uph_aer / si;
  r.frac_dir = cs.f_dir / si;
  r.frac_dif = cs.f_dif / si;
  r.frac_env = cs.f_env / si;
  r.refl_atm = cs.r_atm / si;
  r.refl_bg = cs.r_bg / si;
  r.refl_pix = cs.r_pix / si;
  r.toa_rad = fs.rad / fi;
  const float q_refl = fs.q_refl / fi, u_refl = fs.u_refl / fi;
  const float q_rad = fs.q_rad / fi, u_rad = fs.u_rad / fi;
  r.irr_dir = fs.e_dir / fi;
  r.irr_dif = fs.e_dif / fi;
  r.irr_env = fs.e_env / fi;
  r.rad_atm = fs.l_atm / fi;
  r.rad_bg = fs.l_bg / fi;
  r.rad_pix = fs.l_pix / fi;

  const bool aerosol = c.aer_model != 0;
  const float tau_ray = r.tau.ray, tau_aer = r.tau.aer;
  r.ssa.ray = 1.0f;
  // Without an aerosol depth (no amount given) the ratio is 0 / 0: no albedo.
  r.ssa.aer = aerosol && tau_aer > 0.0f ? tau_sca / tau_aer : 0.0f;
  r.ssa.tot = (tau_aer * r.ssa.aer + tau_ray) / (tau_ray + tau_aer);
  r.ph.tot = (tau_ray * r.ph.ray + tau_aer * r.ph.aer) / (tau_ray + tau_aer);
  r.qph.tot = (tau_ray * r.qph.ray + tau_aer * r.qph.aer) / (tau_ray + tau_aer);
  r.uph.tot = (tau_ray * r.uph.ray + tau_aer * r.uph.aer) / (tau_ray + tau_aer);
  r.pol.ray = std::sqrt(r.q.ray * r.q.ray + r.u.ray * r.u.ray);
  r.pol.aer = std::sqrt(r.u.aer * r.u.aer + r.q.aer * r.q.aer);
  r.pol.tot = std::sqrt(r.u.tot * r.u.tot + r.q.tot * r.q.tot);
  r.primary_pol.ray = r.qph.ray / r.ph.ray;
  r.primary_pol.aer = aerosol ? r.qph.aer / r.ph.aer : 0.0f;
  r.primary_pol.tot = r.qph.tot / r.ph.tot;
  // A sensor at the ground sees no path reflectance: no degree of polarization.
  // Nor is there one where the solver's path reflectance is below 0: the
  // aerosol's alone can be, slightly, where its phase function expanded in a
  // finite series rings below 0 (particles of several um seen in the
  // backscatter, or a depth of 1e-4 at grazing angles).
  r.pol_degree.ray = r.rho.ray > 0.0f ? r.pol.ray * 100.0f / r.rho.ray : 0.0f;
  r.pol_degree.aer = r.rho.aer > 0.0f ? r.pol.aer * 100.0f / r.rho.aer : 0.0f;
  r.pol_degree.tot = r.rho.tot > 0.0f ? r.pol.tot * 100.0f / r.rho.tot : 0.0f;
  r.pol_dir.ray = dirpopol(r.q.ray * mu_s, r.u.ray * mu_s);
  r.pol_dir.aer = dirpopol(r.q.aer * mu_s, r.u.aer * mu_s);
  r.pol_dir.tot = dirpopol(r.q.tot * mu_s, r.u.tot * mu_s);
  r.pol_refl = std::sqrt(q_refl * q_refl + u_refl * u_refl);
  r.pol_rad = std::sqrt(q_rad * q_rad + u_rad * u_rad);
  r.pol_direction = std::atan2(u_refl, q_refl) * 180.0f / 3.14159f * 0.5f;
  r.pol_ratio = r.toa_refl != 0.0f ? r.pol_refl / r.toa_refl : 0.0f;
  // The polarized reflectance is a filter-weighted band average, the apparent
  // reflectance a solar-weighted one. Where the gases' transmittance varies
  // steeply over the band and the paths are long (sun and view at 89.5
  // degrees in an ozone band), the two averages part and their ratio exceeds
  // 1, which no light can have. There the ratio is that of the radiances,
  // which share their weights and cannot exceed 1.
  if (r.pol_ratio > 1.0f && r.toa_rad > 0.0f) r.pol_ratio = r.pol_rad / r.toa_rad;
  return r;
}

}  // namespace dov

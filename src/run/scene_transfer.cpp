/*
 * Copies the values of a SceneConfig into a Run, one group of records per function, leaving the
 * scene unchanged. Some steps also read what the run already holds, so the order of calls matters:
 * the sensor step needs the profile and the aerosol depth, the plane aerosol step needs the sensor
 * height, and the BRDF and polarization steps need the final sun and view angles.
 */
#include "run/scene_transfer.h"

#include "deck/deck_reader.h"

namespace dov {

// For geometry codes 1 to 7 the angles copied here are provisional: satellite_geometry later
// replaces them from the date, time and position fields.
void take_geometry(Run& run, const SceneConfig& s) {
  RunConfig& c = run.cfg;
  const RunConfig& d = s.cfg;
  c.geom_code = d.geom_code;
  c.solar_zenith = d.solar_zenith;
  c.solar_azimuth = d.solar_azimuth;
  c.view_zenith = d.view_zenith;
  c.view_azimuth = d.view_azimuth;
  c.month = d.month;
  c.day = d.day;
  c.universal_time = d.universal_time;
  c.column = d.column;
  c.line = d.line;
  c.node_longitude = d.node_longitude;
  c.node_time = d.node_time;
  c.am_pm = d.am_pm;
  c.longitude = d.longitude;
  c.latitude = d.latitude;
  // A max_order of 0 or less leaves the run's own limit in place.
  if (s.max_order > 0) run.multorder.max_order = s.max_order;
}

void take_atmosphere(Run& run, const SceneConfig& s) {
  RunConfig& c = run.cfg;
  c.atm_model = s.cfg.atm_model;
  c.uh2o = s.cfg.uh2o;
  c.uo3 = s.cfg.uo3;
  // Model 7 brings its own levels; load_profile expects them to be in dovi_atm already.
  if (c.atm_model == 7) run.dovi_atm = s.user_profile;
}

void take_aerosol_model(Run& run, const SceneConfig& s) {
  RunConfig& c = run.cfg;
  const RunConfig& d = s.cfg;
  c.aer_model = d.aer_model;
  c.aer_profile_flag = d.aer_profile_flag;
  c.aod550 = d.aod550;
  // Without a profile the run's earlier layer data stay untouched, so readers must test
  // aer_profile_flag first.
  if (d.aer_profile_flag != 0) {
    run.aeroprof = s.aeroprof;
    c.deck_aer_layers = d.deck_aer_layers;
    c.deck_layer_thickness = d.deck_layer_thickness;
    c.deck_layer_od55 = d.deck_layer_od55;
  }
  c.mix_fractions = d.mix_fractions;
  c.deck_dist_weight = d.deck_dist_weight;
  c.save_flag = d.save_flag;
  c.mie_file = d.mie_file;
  c.mie_file_base = d.mie_file_base;
  run.mie_in = s.mie_in;
  if (c.aer_model >= 0 && c.aer_model <= 11) run.num_quad.n_quad = 83;
}

void take_aerosol_amount(Run& run, const SceneConfig& s) {
  RunConfig& c = run.cfg;
  // With a layered profile the depth set by take_aerosol_model stands, so that function must run
  // first for the flag to be current.
  if (c.aer_profile_flag != 0) return;
  c.visibility = s.cfg.visibility;
  c.visibility_given = s.cfg.visibility_given;
  c.aod550 = s.cfg.aod550;
}

// Must precede cut_at_target, which reads the altitude and then overwrites either the reference
// columns or the gas columns.
void take_target_altitude(Run& run, const SceneConfig& s) {
  RunConfig& c = run.cfg;
  c.target_altitude = s.cfg.target_altitude;
  c.ref_uh2o = s.cfg.ref_uh2o;
  c.ref_uo3 = s.cfg.ref_uo3;
}

void take_sensor_altitude(Run& run, const SceneConfig& s) {
  RunConfig& c = run.cfg;
  const RunConfig& d = s.cfg;
  c.plane_altitude = d.plane_altitude;
  c.sensor_code = d.sensor_code;
  if (d.sensor_code == 0) {
    c.sensor_height = 0.0f;
    // Level 1 of the run's current profile, so the profile must be loaded, and cut for a raised
    // target, before this call.
    c.sensor_pressure = run.dovi_atm.pressure_mb(1);
    c.aod550_plane = 0.0f;
    c.plane_uh2o = 0.0f;
  } else if (d.sensor_code == 4) {
    c.sensor_height = d.sensor_height;
    c.sensor_pressure = d.sensor_pressure;
    // Copies the run's depth at this moment; a later change to aod550 would not reach
    // aod550_plane.
    c.aod550_plane = c.aod550;
    c.ray_fraction = d.ray_fraction;
  } else {
    // A negative plane_uh2o makes plane_profile take the columns from the profile; zero or more
    // keeps these as given.
    c.plane_uh2o = d.plane_uh2o;
    c.plane_uo3 = d.plane_uo3;
  }
}

// Replaces any aod550_plane left by take_sensor_altitude, using the run's sensor height rather
// than the scene's.
void take_plane_aerosol(Run& run, const SceneConfig& s) {
  RunConfig& c = run.cfg;
  c.aod550_plane = plane_aod550(c.aod550, s.aod550_plane_requested, c.sensor_height);
}

// The step range, filter and limits belong together: band_depths scans the filter from first_step
// to last_step and picks the discrete wavelengths from the limits.
void take_band(Run& run, const SceneConfig& s) {
  RunConfig& c = run.cfg;
  c.band_code = s.cfg.band_code;
  c.band_name = s.cfg.band_name;
  c.wl_mono = s.cfg.wl_mono;
  c.first_step = s.cfg.first_step;
  c.last_step = s.cfg.last_step;
  run.dovi_ffu.filter = s.band.filter;
  run.dovi_ffu.wl_inf = s.band.wl_inf;
  run.dovi_ffu.wl_sup = s.band.wl_sup;
}

void take_ground_type(Run& run, const SceneConfig& s) {
  RunConfig& c = run.cfg;
  run.target_refl = s.target_refl;
  run.env_refl = s.env_refl;
  c.env_fraction = s.cfg.env_fraction;
  c.target_radius = s.cfg.target_radius;
  c.ground_inhomogeneous = s.cfg.ground_inhomogeneous;
}

void take_brdf_flag(Run& run, const SceneConfig& s) { run.cfg.brdf_flag = s.cfg.brdf_flag; }

void take_lambertian_ground(Run& run, const SceneConfig& s) {
  RunConfig& c = run.cfg;
  c.ground_code = s.cfg.ground_code;
  c.wl_refl_inf = s.cfg.wl_refl_inf;
  c.wl_refl_sup = s.cfg.wl_refl_sup;
}

void take_brdf_model(Run& run, const SceneConfig& s) {
  RunConfig& c = run.cfg;
  c.brdf_model = s.cfg.brdf_model;
  c.brdf = s.cfg.brdf;
  // Uses the run's angles and cosines, so derived.mu_s and derived.mu_v must be set by now.
  if (c.brdf_model == 2) {
    check_verstraete_angles(s.verstraete_place, run.derived.mu_s, run.derived.mu_v, c.solar_zenith,
                            c.view_zenith);
  }
}

void take_inhomogeneous_ground(Run& run, const SceneConfig& s) {
  RunConfig& c = run.cfg;
  c.target_code = s.cfg.target_code;
  c.env_code = s.cfg.env_code;
  c.target_radius = s.cfg.target_radius;
  c.brdf_flag = s.cfg.brdf_flag;
}

void take_correction(Run& run, const SceneConfig& s) {
  run.cfg.corr_flag = s.cfg.corr_flag;
  run.cfg.corr_input = s.cfg.corr_input;
}

void take_surface_polarization(Run& run, const SceneConfig& s) {
  RunConfig& c = run.cfg;
  const RunConfig& d = s.cfg;
  c.surf_pol_code = d.surf_pol_code;
  c.surf_q = d.surf_q;
  c.surf_u = d.surf_u;
  c.veg_fraction = d.veg_fraction;
  c.wind_speed = d.wind_speed;
  c.wind_azimuth = d.wind_azimuth;
  // The difference keeps its sign and is not wrapped: a sun at 40 and wind at 100 degrees give
  // -60.
  if (c.surf_pol_code == 3) c.wind_rel_azimuth = c.solar_azimuth - c.wind_azimuth;
  // The ocean's own glint (record 14 absent or 0) takes the view's azimuth
  // relative to the sun's, not its absolute difference.
  if (s.surf_pol_deck_code == 0 && c.surf_pol_code == 3) {
    // Overwrites the value derived earlier: a sun at 30 and a view at 100 degrees give -70, where
    // the absolute difference would be 70.
    run.derived.rel_azimuth_deg = c.solar_azimuth - c.view_azimuth;
  }
}

}  // namespace dov

/*
 * Turns the records of a run into the structured result types of the public interface. Floats pass
 * through exact() on the way, and the text comes from the SceneNames the caller hands in, so the
 * result and the report use the same wording. conditions_of puts the conditions together from one
 * helper per section, while results_of, steps_of and correction_of copy the records of the
 * spectral loop and the correction. Values that do not apply to a model or code are left unset,
 * and result_json.cpp then leaves out their keys. input_error_detail works on the text of an error
 * message alone and needs no run.
 */
#include "output/result_builder.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "atmosphere/profiles.h"
#include "output/report.h"
#include "output/scene_names.h"
#include "run/run.h"
#include "spectra/band_catalogue.h"
#include "surface/verstraete.h"

namespace dov {

// std::to_chars without a format writes the fewest digits that still read back as the same float,
// and std::from_chars reads those digits as a double. For 0.1f a plain cast gives
// 0.10000000149011612, while this path writes "0.1" and returns 0.1. NaN and the infinities have
// no digits to shorten and are only widened.
double exact(float v) {
  if (!std::isfinite(v)) return static_cast<double>(v);
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  double d = 0.0;
  // The buffer has no terminating null, so the text ends at res.ptr and must be read as a range.
  std::from_chars(buf, res.ptr, d);
  return d;
}

namespace {

// Keeps the first name_length(s) characters, so a blank-padded file name from the configuration
// does not bring its padding into the result.
std::string until_blank(const std::string& s) {
  return s.substr(0, static_cast<std::size_t>(name_length(s)));
}

// The three azimuths go through printable_azimuth first, so the result shows the same turn as the
// report: a relative azimuth of 370 degrees becomes 10 in both.
Geometry geometry_of(const Run& run, const SceneNames& names) {
  const RunConfig& c = run.cfg;
  const RunDerived& d = run.derived;
  Geometry g;
  g.code = c.geom_code;
  g.observation = names.observation.name;
  g.month = c.month;
  g.day = c.day;
  // Code 0 is the user-defined geometry, where the angles are given directly; time and position
  // then stay unset instead of showing unused configuration values.
  if (c.geom_code != 0) {
    g.universal_time_h = exact(c.universal_time);
    g.latitude_deg = exact(c.latitude);
    g.longitude_deg = exact(c.longitude);
  }
  g.solar_zenith_deg = exact(c.solar_zenith);
  g.solar_azimuth_deg = exact(printable_azimuth(c.solar_azimuth));
  g.view_zenith_deg = exact(c.view_zenith);
  g.view_azimuth_deg = exact(printable_azimuth(c.view_azimuth));
  g.scattering_angle_deg = exact(d.scatter_angle);
  g.relative_azimuth_deg = exact(printable_azimuth(d.rel_azimuth_deg));
  return g;
}

// Only two models carry numbers: 7 gives the whole profile and 8 the two column amounts. For the
// others the name alone identifies the atmosphere.
Atmosphere atmosphere_of(const Run& run, const SceneNames& names) {
  const RunConfig& c = run.cfg;
  Atmosphere a;
  a.model = c.atm_model;
  a.name = names.atmosphere.name;
  if (c.atm_model == 7) {
    const DoviAtm& p = run.dovi_atm;
    // The level arrays count from 1, so the loop runs up to and including n_levels. The braces
    // fill a level by position and must follow the member order of ProfileLevel.
    for (int k = 1; k <= n_levels; ++k) {
      a.profile.push_back({exact(p.altitude_km(k)), exact(p.pressure_mb(k)),
                           exact(p.temperature_k(k)), exact(p.h2o_density(k)),
                           exact(p.o3_density(k))});
    }
  } else if (c.atm_model == 8) {
    a.water_vapour_g_cm2 = exact(c.uh2o);
    a.ozone_cm_atm = exact(c.uo3);
  }
  return a;
}

// Collects the parts that depend on the aerosol model, then the file names, then the total amount.
// A layered profile replaces the total amount, as each layer has its own optical depth.
Aerosol aerosol_of(const Run& run, const SceneNames& names) {
  const RunConfig& c = run.cfg;
  const MieIn& m = run.mie_in;
  Aerosol a;
  a.model = c.aer_model;
  a.name = names.aerosol.name;
  // Leaves before anything else is read, so without aerosols no profile, file name, visibility or
  // optical depth appears, whatever the configuration holds.
  if (c.aer_model == 0) return a;
  const bool profile = c.aer_profile_flag != 0;
  if (profile) {
    const std::string& layer_model = names.aerosol_layer.name;
    // Layers are taken in deck order, counted from 1, and all carry the same model name, since one
    // aerosol model serves the whole profile.
    for (int i = 1; i <= c.deck_aer_layers; ++i) {
      a.profile.push_back(
          {exact(c.deck_layer_thickness(i)), exact(c.deck_layer_od55(i)), layer_model});
    }
  }
  switch (c.aer_model) {
    case 4:
      a.mixture = AerosolMixture{exact(c.mix_fractions(1)), exact(c.mix_fractions(2)),
                                 exact(c.mix_fractions(3)), exact(c.mix_fractions(4))};
      break;
    case 8: {
      SizeDistribution s;
      s.kind = "log_normal";
      // A mode draws on two records: its first two parameters come from the Mie input, its weight
      // from the deck value kept in the configuration. Both count from 1.
      for (int i = 1; i <= m.n_dist; ++i) {
        s.modes.push_back({exact(m.dist_p1(i)), exact(m.dist_p2(i)), exact(c.deck_dist_weight(i))});
      }
      a.size_distribution = s;
      break;
    }
    case 9: {
      SizeDistribution s;
      s.kind = "modified_gamma";
      // This distribution is a single one, so only entry 1 of each parameter array is read; the
      // Junge case below needs just the first parameter.
      s.alpha = exact(m.dist_p1(1));
      s.b = exact(m.dist_p2(1));
      s.gamma = exact(m.dist_p3(1));
      a.size_distribution = s;
      break;
    }
    case 10: {
      SizeDistribution s;
      s.kind = "junge";
      s.alpha = exact(m.dist_p1(1));
      a.size_distribution = s;
      break;
    }
    default:
      break;
  }
  // Both cases share the one mie_file setting: save_flag says it is written, model 12 says it is
  // read. The two tests are independent of each other.
  if (c.save_flag == 1) a.saved_to_file = until_blank(c.mie_file);
  if (c.aer_model == 12) a.read_from_file = until_blank(c.mie_file);
  if (!profile) {
    // A visibility within conv_eps of zero counts as not given and is left out; the optical depth
    // at 550 nm is reported either way.
    if (std::fabs(c.visibility) > run.dovi_test.conv_eps) a.visibility_km = exact(c.visibility);
    a.aod550 = exact(c.aod550);
  }
  return a;
}

// Code -1 is a single wavelength and has no limits, so either wavelength_um or the pair wl_inf_um
// and wl_sup_um is set, never both. The equivalent wavelength is set in both cases.
Band band_of(const Run& run, const SceneNames& names) {
  const RunConfig& c = run.cfg;
  Band b;
  b.code = c.band_code;
  b.name = names.band.name;
  if (c.band_code == -1) {
    b.wavelength_um = exact(c.wl_mono);
  } else {
    b.wl_inf_um = exact(run.dovi_ffu.wl_inf);
    b.wl_sup_um = exact(run.dovi_ffu.wl_sup);
  }
  b.equivalent_wavelength_um = exact(run.derived.wl_eq);
  return b;
}

// The switch sets the model name and the inputs special to it. The Q and U values, the polarized
// reflectance and the direction follow for every code, "none" included.
SurfacePolarizationConditions surface_polarization_of(const Run& run) {
  const RunConfig& c = run.cfg;
  SurfacePolarizationConditions p;
  p.code = c.surf_pol_code;
  switch (c.surf_pol_code) {
    case 1:
      p.model = "user";
      break;
    case 2:
      p.model = "nadal_breon";
      // The configuration holds a fraction and the result a percentage: 0.25 becomes 25.
      p.vegetation_percent = exact(c.veg_fraction * 100.0f);
      break;
    case 3:
      p.model = "sunglint";
      p.wind_speed_m_s = exact(c.wind_speed);
      p.wind_azimuth_deg = exact(c.wind_azimuth);
      // False only when the surface BRDF is in use and is the ocean model (6). With the BRDF off,
      // or with model 3 for example, it is true.
      p.applied_without_glint = !(c.brdf_flag >= 1 && c.brdf_model == 6);
      break;
    default:
      p.model = "none";
      break;
  }
  p.q = exact(c.surf_q);
  p.u = exact(c.surf_u);
  p.polarized_reflectance = exact(surface_rop(c));
  // The polarization direction is half the angle of the (Q, U) pair, which keeps it within -90 to
  // 90 degrees. With q = 0 and u = 0.05, atan2 gives 90 degrees and the result is 45; with both
  // zero it is 0.
  p.direction_deg = exact(std::atan2(c.surf_u, c.surf_q) * 180.0f / pi * 0.5f);
  return p;
}

// Reduces a spectral reflectance to one number with the band average. Run is not const here, nor
// in the callers up to conditions_of, because band_average takes it that way.
GroundReflectance reflectance_of(Run& run, int code, const SceneName& label,
                                 const SpectralArray& refl) {
  return {code, label.name, exact(band_average(run, refl))};
}

// The switch fills the parameters under their short names; the coupling values below it are common
// to the models that reach them. A new model needs a case here and one in brdf_model_name of
// scene_names.cpp.
Brdf brdf_of(Run& run, const BrdfNames& names) {
  const BrdfParams& b = run.cfg.brdf;
  const BidirectionalGround& g = run.bidirectional;
  Brdf out;
  out.model = run.cfg.brdf_model;
  out.name = names.model.name;
  out.options = names.options();
  auto& p = out.parameters;
  switch (out.model) {
    case 1:
      p = {{"om", exact(b.hapke_om)},
           {"af", exact(b.hapke_af)},
           {"s0", exact(b.hapke_s0)},
           {"h", exact(b.hapke_h)}};
      break;
    case 2: {
      // brdf_names passes the same options through the same function, so the parameters chosen
      // here agree with the option names in the result. Reading b.vers_options directly could let
      // the two differ.
      const VersOptions opt = vers_reset_options(b.vers_options);
      // Note the order in vers_struct: entry 1 is lad and entry 2 is rad.
      p = {{"om", exact(b.vers_optics(1))},
           {"rad", exact(b.vers_struct(2))},
           {"lad", exact(b.vers_struct(1))}};
      // Entry 3 of vers_struct has two meanings: kpa1 when option 3 is 0, ksil when it is 1 or 2.
      // The key tells the reader which one applies.
      if (opt(3) == 0) {
        p["kpa1"] = exact(b.vers_struct(3));
        p["kpa2"] = exact(b.vers_struct(4));
      } else if (opt(3) == 1 || opt(3) == 2) {
        p["ksil"] = exact(b.vers_struct(3));
      }
      // Entry 2 of vers_optics is shared in the same way, as assym or as beta1. Option 4 at 0, the
      // isotropic phase function, has no parameter and adds no key.
      if (opt(4) == 1) {
        p["assym"] = exact(b.vers_optics(2));
      } else if (opt(4) == 2) {
        p["beta1"] = exact(b.vers_optics(2));
        p["beta2"] = exact(b.vers_optics(3));
      }
      break;
    }
    case 3:
      p = {{"k0", exact(b.k0)}, {"k1", exact(b.k1)}, {"k2", exact(b.k2)}};
      break;
    case 4:
      p = {{"a", exact(b.walt_a)},
           {"ap", exact(b.walt_ap)},
           {"b", exact(b.walt_b)},
           {"om", exact(b.walt_om)}};
      break;
    case 5:
      p = {{"par1", exact(b.par1)}, {"par2", exact(b.par2)}};
      break;
    case 6:
      p = {{"wind_speed_m_s", exact(b.wind_speed)},
           {"wind_azimuth_deg", exact(b.wind_azimuth)},
           {"salinity_ppt", exact(b.salinity)},
           {"pigment_mg_m3", exact(b.pigment)}};
      // The ocean model alone splits its reflectance into foam, water and glint; each is averaged
      // over the band like rodir below.
      out.foam_reflectance = exact(band_average(run, g.products.foam));
      out.water_reflectance = exact(band_average(run, g.products.water));
      out.glint_reflectance = exact(band_average(run, g.products.glint));
      break;
    case 7: {
      p = {{"rl", exact(b.rl)}, {"tl", exact(b.tl)}, {"rs", exact(b.rs)}, {"lai", exact(b.lai)}};
      if (b.hot_spot_flag != 0) p["hot_spot"] = exact(b.hot_spot);
      break;
    }
    case 8:
      // The report gives no coupling values for this model.
      p = {{"rho0", exact(b.rho0)}, {"af", exact(b.rahman_af)}, {"xk", exact(b.xk)}};
      // Returning here skips the shared lines after the switch, so rodir, robar, ropbar and albedo
      // stay unset.
      return out;
    case 9:
      p = {{"lai", exact(b.kuusk_lai)}, {"eps", exact(b.eps)}, {"thm", exact(b.thm)},
           {"sl", exact(b.sl)},         {"cab", exact(b.cab)}, {"cw", exact(b.cw)},
           {"n", exact(b.leaf_n)},      {"cn", exact(b.cn)},   {"rsl1", exact(b.rsl1)}};
      break;
    case 10:
      p = {{"p1", exact(b.p1)}, {"p2", exact(b.p2)}, {"p3", exact(b.p3)}};
      break;
    // Model 0, the measured tables, has no parameters but still gets the coupling values below.
    default:
      break;
  }
  out.rodir = exact(band_average(run, g.products.brdf_obs_spectrum));
  out.robar = exact(g.robar);
  out.ropbar = exact(g.ropbar);
  out.albedo = exact(g.products.brdf_albedo);
  return out;
}

// An inhomogeneous ground has a target and an environment and returns before the BRDF, which is
// reported for a homogeneous ground only. scene_names makes the same split, so the names used here
// are filled in each case.
Ground ground_of(Run& run, const SceneNames& names) {
  const RunConfig& c = run.cfg;
  Ground g;
  if (c.ground_inhomogeneous >= 1) {
    g.homogeneous = false;
    g.target_radius_km = exact(c.target_radius);
    g.target = reflectance_of(run, c.target_code, names.target, run.target_refl);
    g.environment = reflectance_of(run, c.env_code, names.environment, run.env_refl);
    return g;
  }
  g.target = reflectance_of(run, c.ground_code, names.target, run.target_refl);
  if (c.brdf_flag == 1) g.brdf = brdf_of(run, names.brdf);
  return g;
}

Elevation elevation_of(const Run& run) {
  const RunConfig& c = run.cfg;
  Elevation e;
  e.sensor = c.sensor_code == 0 ? "ground" : (c.sensor_code == 4 ? "satellite" : "plane");
  e.ground_pressure_mb = exact(run.dovi_atm.pressure_mb(1));
  e.ground_altitude_km = exact(c.target_altitude);
  // The two column amounts are given only for a target above sea level and an atmosphere model
  // other than 0.
  if (c.target_altitude > 0.0f && c.atm_model != 0) {
    e.water_vapour_g_cm2 = exact(c.uh2o);
    e.ozone_cm_atm = exact(c.uo3);
  }
  // The plane section depends on the sensor height, not on the sensor code used above. In the
  // braces ozone comes before water vapour, the reverse of the order just above.
  if (c.sensor_height < 1000.0f) {
    e.plane = Plane{exact(c.sensor_pressure), exact(plane_top_altitude(run)), exact(c.plane_uo3),
                    exact(c.plane_uh2o), exact(c.aod550_plane)};
  }
  return e;
}

// The total is copied from the record, not worked out from the two paths, unlike in scattering()
// below.
Directions directions(const GasTrans& g) { return {exact(g.down), exact(g.up), exact(g.total)}; }

// The total is the product of the two paths, taken in 32-bit arithmetic before exact(): 0.5 down
// and 0.5 up give 0.25.
Directions scattering(float down, float up) { return {exact(down), exact(up), exact(down * up)}; }

Components components(const RayAerTot& v) { return {exact(v.ray), exact(v.aer), exact(v.tot)}; }

}  // namespace

Conditions conditions_of(Run& run, const SceneNames& names) {
  Conditions c;
  c.geometry = geometry_of(run, names);
  c.atmosphere = atmosphere_of(run, names);
  c.aerosol = aerosol_of(run, names);
  c.band = band_of(run, names);
  c.surface_polarization = surface_polarization_of(run);
  c.ground = ground_of(run, names);
  c.elevation = elevation_of(run);
  if (run.cfg.corr_flag == 1) {
    CorrectionRequest r;
    // The sign of the correction input tells its kind: -0.15 is an apparent reflectance of 0.15,
    // while zero or a positive value is a radiance. Just one of the two members is set.
    if (run.cfg.corr_input < 0.0f) {
      r.apparent_reflectance = exact(-run.cfg.corr_input);
    } else {
      r.radiance_w_m2_sr_um = exact(run.cfg.corr_input);
    }
    c.correction = r;
  }
  c.precision = precision_name(run.precision);
  return c;
}

Results results_of(const Run& run, const BandResults& r) {
  Results o;
  o.apparent_reflectance = exact(r.toa_refl);
  o.apparent_radiance_w_m2_sr_um = exact(r.toa_rad);
  o.apparent_reflectance_wv_above = exact(r.toa_refl_wv_above);
  o.apparent_reflectance_wv_mixed = exact(r.toa_refl_wv_mixed);
  o.apparent_reflectance_wv_under = exact(r.toa_refl_wv_under);
  o.apparent_polarized_reflectance = exact(r.pol_refl);
  o.apparent_polarized_radiance_w_m2_sr_um = exact(r.pol_rad);
  o.polarization_plane_deg = exact(r.pol_direction);
  o.polarization_ratio = exact(r.pol_ratio);
  o.direct_irradiance_fraction = exact(r.frac_dir);
  o.diffuse_irradiance_fraction = exact(r.frac_dif);
  o.environment_irradiance_fraction = exact(r.frac_env);
  o.atmospheric_reflectance = exact(r.refl_atm);
  o.background_reflectance = exact(r.refl_bg);
  o.pixel_reflectance = exact(r.refl_pix);
  o.direct_irradiance_w_m2_um = exact(r.irr_dir);
  o.diffuse_irradiance_w_m2_um = exact(r.irr_dif);
  o.environment_irradiance_w_m2_um = exact(r.irr_env);
  o.atmospheric_radiance_w_m2_sr_um = exact(r.rad_atm);
  o.background_radiance_w_m2_sr_um = exact(r.rad_bg);
  o.pixel_radiance_w_m2_sr_um = exact(r.rad_pix);
  // solar_integral holds a different quantity by band code: for a single wavelength it is reported
  // as an irradiance, otherwise as an integral over the band, next to that of the filter.
  if (run.cfg.band_code == -1) {
    o.solar_irradiance_w_m2_um = exact(r.solar_integral);
  } else {
    o.filter_integral_um = exact(r.filter_integral);
    o.solar_integral_w_m2 = exact(r.solar_integral);
  }
  GaseousTransmittances& g = o.gaseous_transmittance;
  g.global = directions(r.tg_global);
  // The index in r.gas fixes the gas, so this order must stay that of the code that fills the
  // array.
  g.water_vapour = directions(r.gas[0]);
  g.ozone = directions(r.gas[1]);
  g.carbon_dioxide = directions(r.gas[2]);
  g.oxygen = directions(r.gas[3]);
  g.nitrous_oxide = directions(r.gas[4]);
  g.methane = directions(r.gas[5]);
  g.carbon_monoxide = directions(r.gas[6]);
  o.scattering_transmittance.rayleigh = scattering(r.t_down_ray, r.t_up_ray);
  o.scattering_transmittance.aerosol = scattering(r.t_down_aer, r.t_up_aer);
  o.scattering_transmittance.total = scattering(r.t_down, r.t_up);
  o.spherical_albedo = components(r.s_alb);
  o.optical_depth = components(r.tau);
  o.optical_depth_plane = components(r.tau_plane);
  o.reflectance_i = components(r.rho);
  o.reflectance_q = components(r.q);
  o.reflectance_u = components(r.u);
  o.polarized_reflectance = components(r.pol);
  o.degree_of_polarization_percent = components(r.pol_degree);
  o.polarization_plane_direction_deg = components(r.pol_dir);
  o.phase_function_i = components(r.ph);
  o.phase_function_q = components(r.qph);
  o.phase_function_u = components(r.uph);
  o.primary_degree_of_polarization = components(r.primary_pol);
  o.single_scattering_albedo = components(r.ssa);
  return o;
}

// An empty table gives an empty vector. The braces fill Step by position with eleven doubles, so a
// swapped pair would compile without complaint.
std::vector<Step> steps_of(const StepTable& t) {
  std::vector<Step> out;
  out.reserve(t.rows.size());
  for (const StepRow& s : t.rows) {
    out.push_back({exact(s.wl), exact(s.tg_total), exact(s.t_down), exact(s.t_up), exact(s.s_alb),
                   exact(s.r_atm), exact(s.swl), exact(s.r_target), exact(s.sbor),
                   exact(s.sun_factor), exact(s.toa_refl)});
  }
  return out;
}

// The reflectances are copied whether or not their solution was found; a reader must look at the
// two solved flags before using them.
CorrectionResult correction_of(const Correction& c) {
  CorrectionResult o;
  o.apparent_reflectance = exact(c.rho_app);
  o.radiance_w_m2_sr_um = exact(c.rad_app);
  o.lambertian_reflectance = exact(c.acr_lamb);
  o.brdf_reflectance = exact(c.acr_brdf);
  o.lambertian_solved = c.lambertian_solved;
  o.brdf_solved = c.brdf_solved;
  o.xa = exact(c.xa);
  o.xb = exact(c.xb);
  o.xc = exact(c.xc);
  return o;
}

InputErrorDetail input_error_detail(const std::string& message, const std::string& field) {
  InputErrorDetail d;
  if (!field.empty()) d.field = field;
  const std::string head = "input error in record ";
  // The field name is stored before this test, so it is kept even when the message has another
  // form.
  if (message.rfind(head, 0) != 0) return d;
  std::size_t p = head.size();
  const std::size_t id_end = message.find_first_of(" :", p);
  if (id_end == std::string::npos) return d;
  d.record = message.substr(p, id_end - p);
  p = id_end;
  if (message.compare(p, 2, " (") == 0) {
    const std::size_t close = message.find(')', p + 2);
    if (close != std::string::npos) {
      d.record_name = message.substr(p + 2, close - p - 2);
      // Moving past the bracket keeps a colon inside the name from being taken for the one that
      // ends the heading.
      p = close + 1;
    }
  }
  const std::string at_line = " at deck line ";
  const std::size_t colon = message.find(':', p);
  const std::size_t line_at = message.find(at_line, p);
  // The line number counts only before the first colon; the same words in the text after it, for
  // instance in a quoted token, are ignored. atoi stops at the first character that is not a
  // digit.
  if (line_at != std::string::npos && (colon == std::string::npos || line_at < colon)) {
    d.deck_line = std::atoi(message.c_str() + line_at + at_line.size());
  }
  return d;
}

}  // namespace dov

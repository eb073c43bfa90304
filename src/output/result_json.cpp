// The result as JSON (the layout of docs/json.md, checked by
// docs/result.schema.json). A member the result does not hold (an empty
// std::optional) is left out of its object, never written as null.
#include <nlohmann/json.hpp>

#include "dov/dov.h"

namespace dov {

using json = nlohmann::ordered_json;

namespace {

// Call this only after the object has been assigned: "j = {...}" replaces the whole value and
// would drop keys added earlier. Members are kept in the order they are added, so the order of the
// calls is the order in the output.
template <class T>
void put(json& j, const char* name, const std::optional<T>& v) {
  if (v) j[name] = *v;
}

}  // namespace

// The JSON library finds this overload and those below by argument type, which is why they stand
// in namespace dov and not in the unnamed one. A list made up of pairs that start with a string
// becomes an object.
void to_json(json& j, const Directions& d) {
  j = {{"downward", d.downward}, {"upward", d.upward}, {"total", d.total}};
}

void to_json(json& j, const Components& c) {
  j = {{"rayleigh", c.rayleigh}, {"aerosol", c.aerosol}, {"total", c.total}};
}

// Time and position come last because they are optional; geometry_of sets all three together or
// none.
void to_json(json& j, const Geometry& g) {
  j = {{"code", g.code},
       {"observation", g.observation},
       {"month", g.month},
       {"day", g.day},
       {"solar_zenith_deg", g.solar_zenith_deg},
       {"solar_azimuth_deg", g.solar_azimuth_deg},
       {"view_zenith_deg", g.view_zenith_deg},
       {"view_azimuth_deg", g.view_azimuth_deg},
       {"scattering_angle_deg", g.scattering_angle_deg},
       {"relative_azimuth_deg", g.relative_azimuth_deg}};
  put(j, "universal_time_h", g.universal_time_h);
  put(j, "latitude_deg", g.latitude_deg);
  put(j, "longitude_deg", g.longitude_deg);
}

void to_json(json& j, const ProfileLevel& l) {
  j = {{"altitude_km", l.altitude_km},
       {"pressure_mb", l.pressure_mb},
       {"temperature_k", l.temperature_k},
       {"h2o_density_g_m3", l.h2o_density_g_m3},
       {"o3_density_g_m3", l.o3_density_g_m3}};
}

// An empty profile means that the model has none, so the key is left out instead of showing an
// empty array. The levels are converted one by one with the overload above.
void to_json(json& j, const Atmosphere& a) {
  j = {{"model", a.model}, {"name", a.name}};
  put(j, "water_vapour_g_cm2", a.water_vapour_g_cm2);
  put(j, "ozone_cm_atm", a.ozone_cm_atm);
  if (!a.profile.empty()) j["profile"] = a.profile;
}

void to_json(json& j, const AerosolLayer& l) {
  j = {{"thickness_km", l.thickness_km}, {"aod550", l.aod550}, {"model", l.model}};
}

void to_json(json& j, const AerosolMixture& m) {
  j = {{"dust_like", m.dust_like},
       {"water_soluble", m.water_soluble},
       {"oceanic", m.oceanic},
       {"soot", m.soot}};
}

void to_json(json& j, const LogNormalMode& m) {
  j = {{"mean_radius_um", m.mean_radius_um},
       {"std_deviation", m.std_deviation},
       {"percent_density", m.percent_density}};
}

// The kind decides which keys follow: "log_normal" has modes, "modified_gamma" has alpha, b and
// gamma, and "junge" has alpha alone.
void to_json(json& j, const SizeDistribution& s) {
  j = {{"kind", s.kind}};
  if (!s.modes.empty()) j["modes"] = s.modes;
  put(j, "alpha", s.alpha);
  put(j, "b", s.b);
  put(j, "gamma", s.gamma);
}

// As aerosol_of fills it, a result has either a profile or the aod550 of the whole column, with
// visibility_km beside the latter if one was given. With model 0 only the model and its name
// remain.
void to_json(json& j, const Aerosol& a) {
  j = {{"model", a.model}, {"name", a.name}};
  if (!a.profile.empty()) j["profile"] = a.profile;
  put(j, "mixture", a.mixture);
  put(j, "size_distribution", a.size_distribution);
  put(j, "saved_to_file", a.saved_to_file);
  put(j, "read_from_file", a.read_from_file);
  put(j, "visibility_km", a.visibility_km);
  put(j, "aod550", a.aod550);
}

// A reader can tell the two forms apart by their keys: wavelength_um for a single wavelength, the
// two limits for a band.
void to_json(json& j, const Band& b) {
  j = {
      {"code", b.code}, {"name", b.name}, {"equivalent_wavelength_um", b.equivalent_wavelength_um}};
  put(j, "wl_inf_um", b.wl_inf_um);
  put(j, "wl_sup_um", b.wl_sup_um);
  put(j, "wavelength_um", b.wavelength_um);
}

// The first seven keys are there for every code. Of the optional ones, the vegetation share
// belongs to "nadal_breon" and the two wind values to "sunglint".
void to_json(json& j, const SurfacePolarizationConditions& p) {
  j = {{"code", p.code},
       {"model", p.model},
       {"applied_without_glint", p.applied_without_glint},
       {"q", p.q},
       {"u", p.u},
       {"polarized_reflectance", p.polarized_reflectance},
       {"direction_deg", p.direction_deg}};
  put(j, "vegetation_percent", p.vegetation_percent);
  put(j, "wind_speed_m_s", p.wind_speed_m_s);
  put(j, "wind_azimuth_deg", p.wind_azimuth_deg);
}

void to_json(json& j, const GroundReflectance& g) {
  j = {{"code", g.code}, {"label", g.label}, {"reflectance", g.reflectance}};
}

// The parameters are written even when the model has none, while empty options are left out. The
// last three reflectances come with the ocean model only.
void to_json(json& j, const Brdf& b) {
  j = {{"model", b.model}, {"name", b.name}, {"parameters", b.parameters}};
  if (!b.options.empty()) j["options"] = b.options;
  put(j, "rodir", b.rodir);
  put(j, "robar", b.robar);
  put(j, "ropbar", b.ropbar);
  put(j, "albedo", b.albedo);
  put(j, "foam_reflectance", b.foam_reflectance);
  put(j, "water_reflectance", b.water_reflectance);
  put(j, "glint_reflectance", b.glint_reflectance);
}

// The radius and the environment go with homogeneous = false, and brdf can appear only when it is
// true.
void to_json(json& j, const Ground& g) {
  j = {{"homogeneous", g.homogeneous}, {"target", g.target}};
  put(j, "target_radius_km", g.target_radius_km);
  put(j, "environment", g.environment);
  put(j, "brdf", g.brdf);
}

void to_json(json& j, const Plane& p) {
  j = {{"pressure_mb", p.pressure_mb},
       {"altitude_km", p.altitude_km},
       {"ozone_cm_atm", p.ozone_cm_atm},
       {"water_vapour_g_cm2", p.water_vapour_g_cm2},
       {"aod550", p.aod550}};
}

// The amounts here are those above a raised target and are set as a pair; the same key names
// inside "plane" belong to the plane instead.
void to_json(json& j, const Elevation& e) {
  j = {{"sensor", e.sensor},
       {"ground_pressure_mb", e.ground_pressure_mb},
       {"ground_altitude_km", e.ground_altitude_km}};
  put(j, "water_vapour_g_cm2", e.water_vapour_g_cm2);
  put(j, "ozone_cm_atm", e.ozone_cm_atm);
  put(j, "plane", e.plane);
}

void to_json(json& j, const CorrectionRequest& c) {
  // Starts from an explicit object, because j arrives as null and would stay null if neither
  // member were set. The other overloads get their object from the list they assign.
  j = json::object();
  put(j, "apparent_reflectance", c.apparent_reflectance);
  put(j, "radiance_w_m2_sr_um", c.radiance_w_m2_sr_um);
}

// The correction is added after the fixed sections and the precision after it, so that precision
// stays the last key whether or not a correction was asked for.
void to_json(json& j, const Conditions& c) {
  j = {{"geometry", c.geometry},
       {"atmosphere", c.atmosphere},
       {"aerosol", c.aerosol},
       {"band", c.band},
       {"surface_polarization", c.surface_polarization},
       {"ground", c.ground},
       {"elevation", c.elevation}};
  put(j, "correction", c.correction);
  j["precision"] = c.precision;
}

void to_json(json& j, const GaseousTransmittances& g) {
  j = {{"global", g.global},   {"water_vapour", g.water_vapour},
       {"ozone", g.ozone},     {"carbon_dioxide", g.carbon_dioxide},
       {"oxygen", g.oxygen},   {"nitrous_oxide", g.nitrous_oxide},
       {"methane", g.methane}, {"carbon_monoxide", g.carbon_monoxide}};
}

void to_json(json& j, const ScatteringTransmittances& s) {
  j = {{"rayleigh", s.rayleigh}, {"aerosol", s.aerosol}, {"total", s.total}};
}

// Everything in the list is present in every result; only the three integrals after it depend on
// the band code. Nested values such as optical_depth become objects through the overloads above.
void to_json(json& j, const Results& r) {
  j = {{"apparent_reflectance", r.apparent_reflectance},
       {"apparent_radiance_w_m2_sr_um", r.apparent_radiance_w_m2_sr_um},
       {"apparent_reflectance_wv_above", r.apparent_reflectance_wv_above},
       {"apparent_reflectance_wv_mixed", r.apparent_reflectance_wv_mixed},
       {"apparent_reflectance_wv_under", r.apparent_reflectance_wv_under},
       {"apparent_polarized_reflectance", r.apparent_polarized_reflectance},
       {"apparent_polarized_radiance_w_m2_sr_um", r.apparent_polarized_radiance_w_m2_sr_um},
       {"polarization_plane_deg", r.polarization_plane_deg},
       {"polarization_ratio", r.polarization_ratio},
       {"direct_irradiance_fraction", r.direct_irradiance_fraction},
       {"diffuse_irradiance_fraction", r.diffuse_irradiance_fraction},
       {"environment_irradiance_fraction", r.environment_irradiance_fraction},
       {"atmospheric_reflectance", r.atmospheric_reflectance},
       {"background_reflectance", r.background_reflectance},
       {"pixel_reflectance", r.pixel_reflectance},
       {"direct_irradiance_w_m2_um", r.direct_irradiance_w_m2_um},
       {"diffuse_irradiance_w_m2_um", r.diffuse_irradiance_w_m2_um},
       {"environment_irradiance_w_m2_um", r.environment_irradiance_w_m2_um},
       {"atmospheric_radiance_w_m2_sr_um", r.atmospheric_radiance_w_m2_sr_um},
       {"background_radiance_w_m2_sr_um", r.background_radiance_w_m2_sr_um},
       {"pixel_radiance_w_m2_sr_um", r.pixel_radiance_w_m2_sr_um},
       {"gaseous_transmittance", r.gaseous_transmittance},
       {"scattering_transmittance", r.scattering_transmittance},
       {"spherical_albedo", r.spherical_albedo},
       {"optical_depth", r.optical_depth},
       {"optical_depth_plane", r.optical_depth_plane},
       {"reflectance_i", r.reflectance_i},
       {"reflectance_q", r.reflectance_q},
       {"reflectance_u", r.reflectance_u},
       {"polarized_reflectance", r.polarized_reflectance},
       {"degree_of_polarization_percent", r.degree_of_polarization_percent},
       {"polarization_plane_direction_deg", r.polarization_plane_direction_deg},
       {"phase_function_i", r.phase_function_i},
       {"phase_function_q", r.phase_function_q},
       {"phase_function_u", r.phase_function_u},
       {"primary_degree_of_polarization", r.primary_degree_of_polarization},
       {"single_scattering_albedo", r.single_scattering_albedo}};
  // A band gives the first two keys and a single wavelength the third, so the unit in the key
  // always fits the value.
  put(j, "filter_integral_um", r.filter_integral_um);
  put(j, "solar_integral_w_m2", r.solar_integral_w_m2);
  put(j, "solar_irradiance_w_m2_um", r.solar_irradiance_w_m2_um);
}

// One row of the step table. The key "filter" holds the value that steps_of takes from sbor, and
// "ground_reflectance" the one from r_target.
void to_json(json& j, const Step& s) {
  j = {{"wavelength_um", s.wavelength_um},
       {"gaseous_transmittance", s.gaseous_transmittance},
       {"scattering_transmittance_down", s.scattering_transmittance_down},
       {"scattering_transmittance_up", s.scattering_transmittance_up},
       {"spherical_albedo", s.spherical_albedo},
       {"atmospheric_reflectance", s.atmospheric_reflectance},
       {"solar_irradiance_w_m2_um", s.solar_irradiance_w_m2_um},
       {"ground_reflectance", s.ground_reflectance},
       {"filter", s.filter},
       {"sun_distance_factor", s.sun_distance_factor},
       {"apparent_reflectance", s.apparent_reflectance}};
}

// The two solved flags are written beside the reflectances because the numbers appear even when no
// solution was found.
void to_json(json& j, const CorrectionResult& c) {
  j = {{"apparent_reflectance", c.apparent_reflectance},
       {"radiance_w_m2_sr_um", c.radiance_w_m2_sr_um},
       {"lambertian_reflectance", c.lambertian_reflectance},
       {"brdf_reflectance", c.brdf_reflectance},
       {"lambertian_solved", c.lambertian_solved},
       {"brdf_solved", c.brdf_solved},
       {"xa", c.xa},
       {"xb", c.xb},
       {"xc", c.xc}};
}

// Unlike the overloads above, this one is called by users and returns the text. The indent goes
// straight to dump(), where a negative value gives a single line. Characters outside ASCII are
// written as they are, and a NaN or infinite number comes out as null.
std::string to_json(const Result& r, int indent, bool with_report) {
  json j = {
      {"dov_version", version}, {"status", status_name(r.status)}, {"exit_status", r.exit_status}};
  // A failed run puts its message in "error", a successful one at the top level and only if there
  // is one. The presence of "error" therefore tells the same as a nonzero exit_status.
  if (r.exit_status != 0) {
    json e = {{"message", r.message}};
    // The parts of a deck error are optional one by one, as input_error_detail may recognise only
    // some of them.
    if (r.input_error) {
      put(e, "record", r.input_error->record);
      put(e, "record_name", r.input_error->record_name);
      put(e, "deck_line", r.input_error->deck_line);
      put(e, "field", r.input_error->field);
    }
    j["error"] = e;
  } else if (!r.message.empty()) {
    j["message"] = r.message;
  }
  // Written without a test, so a reader can rely on the key even when there are no messages.
  j["messages"] = r.messages;
  // These sections do not depend on the exit status: a run that failed late can show its
  // conditions beside the error.
  put(j, "conditions", r.conditions);
  put(j, "results", r.results);
  if (!r.steps.empty()) j["steps"] = r.steps;
  put(j, "correction", r.correction);
  if (with_report) j["report"] = r.report;
  // Invalid UTF-8 in a deck (a file name, a bad token quoted in a message)
  // is replaced, not a reason to fail.
  return j.dump(indent, ' ', false, json::error_handler_t::replace);
}

}  // namespace dov

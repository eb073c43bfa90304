// DOV as a library: one call runs the scene of one input deck and returns its
// results as plain values, together with the report text the command line
// prints.
//
//   dov::Result r = dov::simulate(deck_text);
//   if (r.status == dov::Status::completed) use(r.results->apparent_reflectance);
//
// `simulate` may be called from many threads at once: a call owns all of its
// state, and its results do not depend on what runs beside it or on the
// number of threads it uses. The only file a run touches is the aerosol
// results file a deck names (aerosol model 12 reads it, a Mie model with
// save_flag 1 writes it).
//
// Every value is the run's own 32-bit result, held in a double as the
// shortest decimal that reads back to the same 32-bit number. Units are in
// the names: _deg degrees, _km, _mb, _um micrometres, _w_m2_um W/m2/um,
// _w_m2_sr_um W/m2/sr/um, _g_cm2, _cm_atm, _g_m3, _percent; a name without a
// unit is a dimensionless number (reflectances, transmittances, fractions).
// A member that is an std::optional is absent where the report has no such
// line for the deck (docs/json.md tells when).
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dov {

// The program version, as the report's title line gives it.
inline constexpr const char* version = "1.1";

enum class Status {
  completed,          // the report is complete
  stopped,            // the run stopped at a stop point or on a model message (exit 0)
  input_error,        // the deck cannot be read or makes no sense (exit 2)
  internal_error,     // a fault of the program (exit 3)
  solver_divergence,  // the successive orders do not converge (exit 5)
};

// "completed", "stopped", "input_error", "internal_error", "solver_divergence".
const char* status_name(Status s);

// The numerics of the radiative-transfer solvers. standard: the results as
// DOV has always given them (within about 1 % of exact solutions). precise:
// half-range Gauss directions (24 per hemisphere on the run's grid, 32 for the
// atmospheric functions), 64 layers thinnest at the top, the polarized orders
// summed further, and the molecular transmittances from the solver (within
// 0.01 % of exact solutions for molecules, 0.12 % with aerosol), at about 3
// times the time (README, "Precision"). The report of a precise run says so
// on the line after its banner.
enum class Precision { standard, precise };

// "standard", "precise".
const char* precision_name(Precision p);

struct Options {
  // Threads of the run's parallel stages (discrete wavelengths, Mie series);
  // 0 takes every available core. The results do not depend on it. Runs that
  // are themselves spread over threads are best given 1.
  int threads = 1;
  Precision precision = Precision::standard;
};

// Where a deck cannot be read: the record ("2", "4b", ...), its name as the
// deck layout gives it, the deck line reached, and the value concerned.
struct InputErrorDetail {
  std::optional<std::string> record;
  std::optional<std::string> record_name;
  std::optional<int> deck_line;
  std::optional<std::string> field;
};

// ---------------------------------------------------------------- conditions

struct Geometry {
  int code = 0;             // geom_code of record 1
  std::string observation;  // the report's title of the mode ("user defined conditions", ...)
  int month = 0, day = 0;
  // Every code but 0 (the satellite modes and the codes that give a time).
  std::optional<double> universal_time_h, latitude_deg, longitude_deg;
  double solar_zenith_deg = 0, solar_azimuth_deg = 0;
  double view_zenith_deg = 0, view_azimuth_deg = 0;
  double scattering_angle_deg = 0, relative_azimuth_deg = 0;
};

struct ProfileLevel {
  double altitude_km = 0, pressure_mb = 0, temperature_k = 0;
  double h2o_density_g_m3 = 0, o3_density_g_m3 = 0;
};

struct Atmosphere {
  int model = 0;     // atm_model of record 3
  std::string name;  // the standard atmosphere's name, or "user defined ..."
  // Model 8: the deck's contents.
  std::optional<double> water_vapour_g_cm2, ozone_cm_atm;
  std::vector<ProfileLevel> profile;  // model 7: the deck's 34 levels
};

struct AerosolLayer {
  double thickness_km = 0, aod550 = 0;
  std::string model;
};

struct AerosolMixture {  // volume fractions of model 4
  double dust_like = 0, water_soluble = 0, oceanic = 0, soot = 0;
};

struct LogNormalMode {
  double mean_radius_um = 0, std_deviation = 0, percent_density = 0;
};

struct SizeDistribution {
  std::string kind;                       // "log_normal", "modified_gamma" or "junge"
  std::vector<LogNormalMode> modes;       // log_normal
  std::optional<double> alpha, b, gamma;  // modified_gamma: all three; junge: alpha
};

struct Aerosol {
  int model = 0;                      // aer_model of record 4
  std::string name;                   // the report's name of the model ("" for the user models)
  std::vector<AerosolLayer> profile;  // a user profile, lowest layer first
  std::optional<AerosolMixture> mixture;
  std::optional<SizeDistribution> size_distribution;
  std::optional<std::string> saved_to_file, read_from_file;  // the results file
  // The visibility the deck gives, or the one its depth corresponds to when
  // that is below 1000 km (absent for a smaller depth).
  std::optional<double> visibility_km;
  std::optional<double> aod550;  // absent with a profile
};

struct Band {
  int code = 0;      // band code of record 8 (1 for a band by name and a Gaussian band)
  std::string name;  // the report's band name ("tm  3", "user s", "s2a_msi:b04", ...)
  std::optional<double> wl_inf_um, wl_sup_um;  // every code but -1
  std::optional<double> wavelength_um;         // code -1
  double equivalent_wavelength_um = 0;
};

struct SurfacePolarizationConditions {
  int code = 0;                              // record 14
  std::string model;                         // "none", "user", "nadal_breon" or "sunglint"
  std::optional<double> vegetation_percent;  // nadal_breon
  std::optional<double> wind_speed_m_s, wind_azimuth_deg;  // sunglint
  bool applied_without_glint = false;                      // sunglint on a ground without glint
  double q = 0, u = 0, polarized_reflectance = 0, direction_deg = 0;
};

struct GroundReflectance {
  int code = 0;            // reflectance code of the deck
  std::string label;       // the report's label ("constant reflectance over the spectra", ...)
  double reflectance = 0;  // band average
};

struct Brdf {
  int model = 0;                             // brdf_model of record 12
  std::string name;                          // the report's name ("Hapke's model selected", ...)
  std::map<std::string, double> parameters;  // as the report names them
  std::vector<std::string> options;          // Pinty-Verstraete and Iaquinta-Pinty choices
  // Band values of the coupling; absent for Rahman's model, whose report has none.
  std::optional<double> rodir, robar, ropbar, albedo;
  // The ocean model: band values of its foam, water and glint reflectances.
  std::optional<double> foam_reflectance, water_reflectance, glint_reflectance;
};

struct Ground {
  bool homogeneous = true;
  std::optional<double> target_radius_km;  // inhomogeneous ground
  GroundReflectance target;                // the ground, or the target of an inhomogeneous one
  std::optional<GroundReflectance> environment;
  std::optional<Brdf> brdf;  // a BRDF ground
};

struct Plane {
  double pressure_mb = 0, altitude_km = 0;
  double ozone_cm_atm = 0, water_vapour_g_cm2 = 0, aod550 = 0;  // under the plane
};

struct Elevation {
  std::string sensor;  // "satellite", "plane" or "ground"
  double ground_pressure_mb = 0, ground_altitude_km = 0;
  // Gaseous contents above a raised target.
  std::optional<double> water_vapour_g_cm2, ozone_cm_atm;
  std::optional<Plane> plane;  // every sensor below the top of the atmosphere
};

struct CorrectionRequest {
  std::optional<double> apparent_reflectance;  // given as a reflectance
  std::optional<double> radiance_w_m2_sr_um;   // given as a measured radiance
};

struct Conditions {
  Geometry geometry;
  Atmosphere atmosphere;
  Aerosol aerosol;
  Band band;
  SurfacePolarizationConditions surface_polarization;
  Ground ground;
  Elevation elevation;
  std::optional<CorrectionRequest> correction;
  std::string precision = "standard";  // the numerics of the run: "standard" or "precise"
};

// ------------------------------------------------------------------- results

struct Directions {
  double downward = 0, upward = 0, total = 0;
};

struct Components {
  double rayleigh = 0, aerosol = 0, total = 0;
};

struct GaseousTransmittances {
  Directions global, water_vapour, ozone, carbon_dioxide, oxygen, nitrous_oxide, methane,
      carbon_monoxide;
};

struct ScatteringTransmittances {
  Directions rayleigh, aerosol, total;  // total = downward x upward
};

struct Results {
  double apparent_reflectance = 0;  // the aerosol mixed with the water vapour
  double apparent_radiance_w_m2_sr_um = 0;
  // The apparent reflectance with the water vapour above, mixed with and under the aerosol.
  double apparent_reflectance_wv_above = 0, apparent_reflectance_wv_mixed = 0,
         apparent_reflectance_wv_under = 0;

  double apparent_polarized_reflectance = 0, apparent_polarized_radiance_w_m2_sr_um = 0;
  double polarization_plane_deg = 0, polarization_ratio = 0;

  // Fractions of the irradiance at the ground, the parts of the apparent
  // reflectance, and the same in absolute values.
  double direct_irradiance_fraction = 0, diffuse_irradiance_fraction = 0,
         environment_irradiance_fraction = 0;
  double atmospheric_reflectance = 0, background_reflectance = 0, pixel_reflectance = 0;
  double direct_irradiance_w_m2_um = 0, diffuse_irradiance_w_m2_um = 0,
         environment_irradiance_w_m2_um = 0;
  double atmospheric_radiance_w_m2_sr_um = 0, background_radiance_w_m2_sr_um = 0,
         pixel_radiance_w_m2_sr_um = 0;

  // A band: the integrals of the filter and of the solar spectrum through it.
  std::optional<double> filter_integral_um, solar_integral_w_m2;
  // A single wavelength (band code -1): the solar spectrum there.
  std::optional<double> solar_irradiance_w_m2_um;

  GaseousTransmittances gaseous_transmittance;
  ScatteringTransmittances scattering_transmittance;

  Components spherical_albedo, optical_depth, optical_depth_plane;
  Components reflectance_i, reflectance_q, reflectance_u, polarized_reflectance;
  Components degree_of_polarization_percent, polarization_plane_direction_deg;
  Components phase_function_i, phase_function_q, phase_function_u;
  Components primary_degree_of_polarization, single_scattering_albedo;
};

// One line of the step table (band code -2), every 2.5 nm.
struct Step {
  double wavelength_um = 0;
  double gaseous_transmittance = 0;
  double scattering_transmittance_down = 0, scattering_transmittance_up = 0;
  double spherical_albedo = 0, atmospheric_reflectance = 0;
  double solar_irradiance_w_m2_um = 0;
  double ground_reflectance = 0, filter = 0, sun_distance_factor = 0;
  double apparent_reflectance = 0;
};

struct CorrectionResult {
  double apparent_reflectance = 0, radiance_w_m2_sr_um = 0;
  double lambertian_reflectance = 0;  // the ground reflectance of a Lambertian ground
  double brdf_reflectance = 0;        // with the BRDF coupling (the Lambertian value without)
  // false: that part has no solution, its value is no ground reflectance (the
  // Lambertian one outside 0 .. 1, the BRDF one then the Lambertian value)
  bool lambertian_solved = true;
  bool brdf_solved = true;
  double xa = 0, xb = 0, xc = 0;  // y = xa L - xb, reflectance = y / (1 + xc y)
};

// ---------------------------------------------------------------- the run

struct Result {
  Status status = Status::completed;
  int exit_status = 0;  // the command line's exit status for this run
  // A stopped run: the message of the stop; an error: its one line.
  std::string message;
  std::optional<InputErrorDetail> input_error;
  // The deck's warnings ("warning: deck line N: ...", which the report does
  // not hold), then the unframed message lines the run wrote into its report
  // (warnings and stop messages), in order.
  std::vector<std::string> messages;

  std::optional<Conditions> conditions;  // once the whole deck has been read
  std::optional<Results> results;        // a completed run
  std::vector<Step> steps;               // band code -2
  std::optional<CorrectionResult> correction;

  std::string report;  // the report text, byte for byte as the command line prints it
};

// Runs the scene of one deck (the text the command line reads on standard input).
Result simulate(std::string_view deck, const Options& options = {});

// How a batch went: the scattering solutions solved and those taken from an
// earlier scene of the batch (the atmospheric functions of the band; the sky
// of a bidirectional ground).
struct BatchStats {
  int functions_solved = 0, functions_reused = 0;
  int skies_solved = 0, skies_reused = 0;
  // Solves of a group of scenes that differ in their view direction or
  // relative azimuth, and the functions of scenes taken from them.
  int groups_solved = 0, functions_from_groups = 0;
};

// Runs the scene of every deck, in order, as `simulate` runs it, and returns
// one result per deck, each exactly `simulate(deck, options)`'s (every value,
// its messages and its report, byte for byte). A scene whose atmospheric
// functions are computed from the same inputs as an earlier scene's (bit for
// bit: the geometry, the atmosphere's pressures and temperatures, the
// aerosol and its amount, the sensor, the discrete wavelengths of the band,
// the numerics) takes them and the messages their solve wrote, instead of
// solving again; gas contents, the ground and the correction do not enter
// them. The depths at the band's equivalent wavelength are the scene's own,
// and the sky of a bidirectional ground is shared where that wavelength is
// the same too. The solutions of the last 64 distinct inputs are kept (about 0.3 MB
// each): a scene whose solution was solved earlier than that solves it again.
// Scenes whose inputs differ only in the view direction and relative azimuth
// form a group, found before the scenes run: one solve with all the group's
// views as output directions gives each of them exactly the functions of its
// own solve (its orders and Fourier terms stopping where its own would); a
// scene the group cannot serve (a message or a divergence in the group's
// solve) solves alone. A scene that fails fails alone. `stats`, when given,
// tells how many solutions were solved and reused.
// With options.threads other than 1 (0: every core) the scenes' inputs are
// found on every thread, each group is solved with its solver runs spread
// over the threads, and the scenes run one per thread at a time, each on one
// thread: the results are the same.
std::vector<Result> simulate_batch(std::span<const std::string_view> decks,
                                   const Options& options = {}, BatchStats* stats = nullptr);

// ------------------------------------------------------------------ tables

// One axis of a table: a deck value, named by its field (docs/deck.md), and
// the values it takes, each as the deck gives it (target_altitude -0.3 is a
// target 300 m above sea level). The axes: solar_zenith, solar_azimuth,
// view_zenith, view_azimuth, month, day (record 2), atm_model, uh2o, uo3
// (record 3), aer_model (record 4), aod550 (record 5a), target_altitude (6),
// sensor_altitude (7), band_code (8), reflectance (11a: a uniform
// Lambertian ground).
struct Axis {
  std::string field;
  std::vector<double> values;
};

// A table the base deck cannot give: a base deck that cannot be read, an
// unknown axis or one given twice, an axis whose value the deck does not
// read (an angle of a satellite mode, the contents of a built-in
// atmosphere), a value that is no integer for an integer field, or a value
// that needs records the base deck does not have (a plane's records 7a and
// 7b, a band's wavelengths). One line, naming the axis.
class TableError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// A base deck and its axes: the scenes of every combination of the axes'
// values, in C order (the last axis varies fastest). Scene i is the base
// deck with the axes' values of i written in place of the deck's own, as one
// would edit the deck by hand (records a value needs added, those it makes
// unread removed); its result is exactly `simulate(table.deck(i))`'s. A
// value the deck refuses (a solar zenith of 95) is written as it is: its
// scene fails alone, as its own run does. Throws TableError.
class Table {
 public:
  Table(std::string_view base_deck, std::vector<Axis> axes);

  std::size_t size() const;  // the number of scenes, the product of the axes' sizes
  const std::vector<Axis>& axes() const;
  std::string deck(std::size_t i) const;  // the deck text of scene i
  // The scenes in the order simulate_table runs them: the axes that need a
  // scattering solution of their own outermost, then those one solution
  // serves through its directions and bands (the view angles, the solar
  // azimuth, the band), then those only the finish of a scene reads (gas
  // contents, ground, date); each group in the order the axes are given.
  std::vector<std::size_t> batch_order() const;

 private:
  struct Plan;
  std::shared_ptr<const Plan> plan_;
  friend struct TableAccess;
};

// Runs every scene of the table through simulate_batch, in batch_order, and
// returns the results in the table's order: results[i] is exactly
// `simulate(table.deck(i), options)`. The scenes run in batches of whole
// groups of the outer axes (at least 4096 scenes each, when the table has as
// many). `with_report` false leaves the report text out of every result
// (Result::report empty, as to_json(result, indent, false) leaves it out of
// the JSON) to bound the memory of a large table; the report is still
// written by each run. `stats`, when given, adds up the batches' counts.
std::vector<Result> simulate_table(const Table& table, const Options& options = {},
                                   BatchStats* stats = nullptr, bool with_report = true);
std::vector<Result> simulate_table(std::string_view base_deck, std::span<const Axis> axes,
                                   const Options& options = {}, BatchStats* stats = nullptr,
                                   bool with_report = true);

// The result as one JSON document (docs/json.md); `indent` < 0 writes one line.
std::string to_json(const Result& result, int indent = -1, bool with_report = true);

}  // namespace dov

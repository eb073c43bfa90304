#include "deck/deck_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "aerosol/aer_records.h"
#include "aerosol/mie.h"
#include "atmosphere/profile_checks.h"
#include "atmosphere/profiles.h"
#include "deck/aerosol_vocabulary.h"
#include "geometry/satellite_geometry.h"
#include "spectra/band_catalogue.h"
#include "spectra/ground.h"
#include "spectra/named_bands.h"
#include "util/disc_records.h"

namespace dov {

namespace {

// Reads the record groups of a deck into a scene configuration.
class SceneReader {
 public:
  SceneReader(std::istream& in, SceneConfig& scene) : tok_(in), s_(scene) {}

  void read_geometry();
  void read_atmosphere();
  void read_aerosol_model();
  void read_aerosol_amount();
  void read_target_altitude();
  void read_sensor_altitude();
  void read_plane_aerosol();
  void read_band();
  void read_band_by_name();
  void warn_end_steps(const char* what);
  void read_ground_type();
  void read_brdf_flag();
  void read_lambertian_ground();
  void read_brdf_model();
  void read_inhomogeneous_ground();
  void read_correction();
  void read_surface_polarization();
  void finish() { tok_.finish(); }

  DeckTokenizer& tokenizer() { return tok_; }

 private:
  // Reads one reflectance per step from `first` to `last` as one record.
  void read_step_values(SpectralArray& values, int first, int last, const char* what);
  void read_refractive_indices(MieIn& mie, int dist);
  float read_reflectance();  // one Lambertian reflectance, 0..1
  // A file name line of record 4, blank-padded to its columns; the name ends
  // at its first blank and may not hold a NUL byte.
  std::string read_file_name(const char* field);
  void check_ground_code(int code, const char* what);  // a reflectance code with a meaning
  void check_date(int month, int day);
  void check_position(const RunConfig& c);
  // An input error unless lo <= v <= hi; `unit` follows the bounds (" km").
  void check_range(float v, float lo, float hi, std::string_view what, const char* unit = "");

  DeckTokenizer tok_;
  SceneConfig& s_;
};

// The discrete wavelengths of the atmospheric functions, the bounds of a Mie
// computation's work.
const WlArray& disc_wavelengths() {
  static const WlArray wl = [] {
    WlArray a;
    for (int l = 1; l <= n_wl_disc; ++l) a(l) = disc_wavelength_values[l - 1];
    return a;
  }();
  return wl;
}

std::string num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

// The parameter a canopy model's refusal names first ("om = 1.2: ...",
// "... found cW = -1"), in the reader's lower-case spelling ("cw").
std::string canopy_field(const std::string& message) {
  const std::size_t found = message.rfind("found ");
  std::size_t eq = found == std::string::npos ? std::string::npos : message.find(" = ", found);
  if (eq == std::string::npos || message.find_first_of(" ,", found + 6) != eq) {
    eq = message.find(" = ");
  }
  if (eq == std::string::npos) return {};
  std::size_t from = eq;
  while (from > 0 && (std::isalnum(static_cast<unsigned char>(message[from - 1])) ||
                      message[from - 1] == '_')) {
    --from;
  }
  std::string name = message.substr(from, eq - from);
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return name;
}

}  // namespace

const char* geometry_record_name(int geom_code) {
  switch (geom_code) {
    case 1:
    case 2:
    case 3:
      return "geostationary satellite geometry";
    case 4:
    case 5:
      return "NOAA satellite geometry";
    case 6:
    case 7:
      return "sun-synchronous satellite geometry";
    default:  // 0, and codes above 7, which keep their value
      return "user geometry";
  }
}

namespace {

// Last day of `month` (1..12); 29 February is a date, although the Earth-Sun
// distance and the solar position take no leap day.
int days_in_month(int month) {
  constexpr int days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return days[month - 1];
}

}  // namespace

void SceneReader::check_range(float v, float lo, float hi, std::string_view what,
                              const char* unit) {
  if (v >= lo && v <= hi) return;
  tok_.fail(std::string(what) + " must be between " + num(lo) + " and " + num(hi) + unit +
                ", found " + num(v),
            std::string(what));
}

float molecular_visibility(float pressure_mb, float temperature_k) {
  // Rayleigh scattering of standard air (1013.25 mb, 288.15 K) at 550 nm,
  // 0.0115 /km (340 km), in proportion to the air density.
  const float extinction = 0.0115f * (pressure_mb / 1013.25f) * (288.15f / temperature_k);
  return 3.912f / extinction;
}

// A NUL byte cannot be part of a file name: the system would take the name as
// ending there and open another file than the one the deck names.
std::string SceneReader::read_file_name(const char* field) {
  std::string line = tok_.read_line(file_name_columns, field);
  const std::size_t n = static_cast<std::size_t>(name_length(line));
  const std::size_t nul = line.find('\0');
  if (nul < n) {
    tok_.fail(
        "the file name must not hold a NUL byte, found one at column " + std::to_string(nul + 1),
        field);
  }
  return line;
}

// Codes above 4 have no built-in spectrum: the ground would be black.
void SceneReader::check_ground_code(int code, const char* what) {
  if (code <= 4) return;
  tok_.fail(std::string(what) +
                " must be at most 4 (1 vegetation, 2 clear water, 3 sand, 4 lake "
                "water; 0 a constant reflectance, negative a spectrum), found " +
                std::to_string(code),
            what);
}

float visibility_from_aod550(float aod550) {
  return std::exp(-std::log(aod550 / 2.7628f) / 0.79902f);
}

float plane_aod550(float aod550, float requested, float h) {
  if (requested < 0.0f || aod550 - requested < 0.001f) {
    return aod550 * (1.0f - std::exp(-h / 2.0f));  // 2 km scale height
  }
  const float s = 1.0f - requested / aod550;
  const float s_max = std::exp(-h / 4.0f);
  if (s >= s_max) return aod550 * (1.0f - std::exp(-h / 4.0f));
  const float scale = -h / std::log(s);
  return aod550 * (1.0f - std::exp(-h / scale));
}

// ---------------------------------------------------------------- geometry

void SceneReader::read_geometry() {
  RunConfig& c = s_.cfg;
  tok_.begin_record("1", "geometry code");
  c.geom_code = tok_.read_int("geom_code");
  if (c.geom_code < -10) {
    s_.max_order = std::abs(c.geom_code / 10);
    c.geom_code = 0;
  } else if (c.geom_code < 0) {
    c.geom_code = 0;
  }

  // Every satellite mode's record 2 begins with the date and the time.
  auto begin_satellite_record = [&] {
    tok_.begin_record("2", geometry_record_name(c.geom_code));
    c.month = tok_.read_int("month");
    c.day = tok_.read_int("day");
    c.universal_time = tok_.read_real("universal_time");
  };
  switch (c.geom_code) {
    case 1:
    case 2:
    case 3:
      begin_satellite_record();
      c.column = tok_.read_int("column");
      c.line = tok_.read_int("line");
      break;
    case 4:
    case 5:
      begin_satellite_record();
      c.column = tok_.read_int("column");
      c.node_longitude = tok_.read_real("node_longitude");
      c.node_time = tok_.read_real("node_time");
      c.am_pm = c.geom_code == 4 ? 1.0f : -1.0f;
      break;
    case 6:
    case 7:
      begin_satellite_record();
      c.longitude = tok_.read_real("longitude");
      c.latitude = tok_.read_real("latitude");
      break;
    default:  // 0, and codes above 7, which keep their value
      tok_.begin_record("2", geometry_record_name(c.geom_code));
      c.solar_zenith = tok_.read_real("solar_zenith");
      c.solar_azimuth = tok_.read_real("solar_azimuth");
      c.view_zenith = tok_.read_real("view_zenith");
      c.view_azimuth = tok_.read_real("view_azimuth");
      c.month = tok_.read_int("month");
      c.day = tok_.read_int("day");
      // At 90 degrees the beam runs along the ground: the float cosine of 90
      // degrees is not even 0 but -4.4e-8, and the slant paths overflow.
      if (!(c.solar_zenith >= 0.0f && c.solar_zenith < 90.0f)) {
        tok_.fail("solar_zenith must be at least 0 and below 90 degrees, found " +
                  num(c.solar_zenith));
      }
      if (!(c.view_zenith >= 0.0f && c.view_zenith < 90.0f)) {
        tok_.fail("view_zenith must be at least 0 and below 90 degrees, found " +
                  num(c.view_zenith));
      }
      check_range(c.solar_azimuth, -360.0f, 360.0f, "solar_azimuth", " degrees");
      check_range(c.view_azimuth, -360.0f, 360.0f, "view_azimuth", " degrees");
      break;
  }
  check_date(c.month, c.day);
  check_position(c);
}

void SceneReader::check_date(int month, int day) {
  if (month < 1 || month > 12) {
    tok_.fail("month must be between 1 and 12, found " + std::to_string(month));
  }
  if (day < 1 || day > days_in_month(month)) {
    tok_.fail("day must be between 1 and " + std::to_string(days_in_month(month)) + " in month " +
              std::to_string(month) + ", found " + std::to_string(day));
  }
}

// The pixel of a satellite mode must be one that the mode numbers, and a
// position one that exists on the Earth.
void SceneReader::check_position(const RunConfig& c) {
  // A time of the day of the date given, in decimal hours; the hour angle of
  // a time of 1e38 h is not a number.
  if (c.geom_code >= 1 && c.geom_code <= 7) {
    check_range(c.universal_time, 0.0f, 24.0f, "universal_time", " h");
  }
  if (c.geom_code >= 1 && c.geom_code <= 5) {
    const PixelRange r = satellite_pixel_range(c.geom_code);
    if (c.column < 1 || c.column > r.columns) {
      tok_.fail("column must be between 1 and " + std::to_string(r.columns) + ", found " +
                std::to_string(c.column));
    }
    if (r.lines > 0 && (c.line < 1 || c.line > r.lines)) {
      tok_.fail("line must be between 1 and " + std::to_string(r.lines) + ", found " +
                std::to_string(c.line));
    }
  }
  if (c.geom_code == 4 || c.geom_code == 5) {
    check_range(c.node_longitude, -360.0f, 360.0f, "node_longitude", " degrees");
    check_range(c.node_time, 0.0f, 24.0f, "node_time", " h");
  }
  if (c.geom_code == 6 || c.geom_code == 7) {
    check_range(c.longitude, -360.0f, 360.0f, "longitude", " degrees");
    check_range(c.latitude, -90.0f, 90.0f, "latitude", " degrees");
  }
}

// -------------------------------------------------------------- atmosphere

void SceneReader::read_atmosphere() {
  RunConfig& c = s_.cfg;
  tok_.begin_record("3", "atmospheric model");
  c.atm_model = tok_.read_int("atm_model");
  // Codes beyond 8 would leave the run without any profile.
  if (c.atm_model < 0 || c.atm_model > 8) {
    tok_.fail("atm_model must be between 0 and 8, found " + std::to_string(c.atm_model));
  }
  if (c.atm_model == 7) {
    DoviAtm& a = s_.user_profile;
    for (int k = 1; k <= n_levels; ++k) {
      tok_.begin_record("3", "user profile level " + std::to_string(k));
      a.altitude_km(k) = tok_.read_real("altitude_km");
      a.pressure_mb(k) = tok_.read_real("pressure_mb");
      a.temperature_k(k) = tok_.read_real("temperature_k");
      a.h2o_density(k) = tok_.read_real("h2o_density");
      a.o3_density(k) = tok_.read_real("o3_density");
      validate_user_profile_level(a, k);
    }
    validate_user_profile(a);
  } else if (c.atm_model == 8) {
    tok_.begin_record("3", "user water-vapour and ozone contents");
    c.uh2o = tok_.read_real("uh2o");
    c.uo3 = tok_.read_real("uo3");
    // The contents scale the absorber columns: a negative amount of gas has
    // no transmittance.
    if (c.uh2o < 0.0f || c.uo3 < 0.0f) {
      tok_.fail("the water-vapour and ozone contents must not be negative, found " +
                    std::to_string(c.uh2o) + " and " + std::to_string(c.uo3),
                c.uh2o < 0.0f ? "uh2o" : "uo3");
    }
    // Far beyond any atmosphere on Earth (the wettest hold about 7 g/cm2, the
    // largest ozone columns about 0.7 cm-atm); much larger amounts make the
    // band-model transmittances underflow.
    check_range(c.uh2o, 0.0f, max_uh2o, "uh2o", " g/cm2");
    check_range(c.uo3, 0.0f, max_uo3, "uo3", " cm-atm");
  }
}

// ---------------------------------------------------------------- aerosols

void SceneReader::read_refractive_indices(MieIn& mie, int dist) {
  const std::string d = std::to_string(dist);
  tok_.begin_record("4", "real refractive indices of distribution " + d);
  for (int l = 1; l <= n_wl_disc; ++l) {
    mie.refr_real(l, dist) = tok_.read_real("refr_real(" + std::to_string(l) + ")");
  }
  tok_.begin_record("4", "imaginary refractive indices of distribution " + d);
  for (int l = 1; l <= n_wl_disc; ++l) {
    mie.refr_imag(l, dist) = tok_.read_real("refr_imag(" + std::to_string(l) + ")");
  }
  // A particle needs a positive real index; a negative imaginary index would
  // be a medium that emits light. No aerosol material comes near 10 in either
  // part (mineral dust about 1.5 + 0.005i, soot 1.75 + 0.45i, hematite about
  // 3 + 1i); far beyond, from about 40 or 100, the Mie series overflows.
  for (int l = 1; l <= n_wl_disc; ++l) {
    if (!(mie.refr_real(l, dist) > 0.0f && mie.refr_real(l, dist) <= max_refr)) {
      tok_.fail("refr_real(" + std::to_string(l) + ") of distribution " + d +
                    " must be above 0 and at most 10, found " + num(mie.refr_real(l, dist)),
                "refr_real(" + std::to_string(l) + ")");
    }
    if (!(mie.refr_imag(l, dist) >= 0.0f && mie.refr_imag(l, dist) <= max_refr)) {
      tok_.fail("refr_imag(" + std::to_string(l) + ") of distribution " + d +
                    " must be between 0 and 10, found " + num(mie.refr_imag(l, dist)),
                "refr_imag(" + std::to_string(l) + ")");
    }
  }
}

void SceneReader::read_aerosol_model() {
  RunConfig& c = s_.cfg;
  MieIn& mie = s_.mie_in;
  c.aer_profile_flag = 0;
  c.aod550 = 0.0f;
  mie = MieIn{};
  mie.dist_weight(1) = 1.0f;
  c.deck_dist_weight.fill(0.0f);
  c.save_flag = 0;

  tok_.begin_record("4", "aerosol model");
  c.aer_model = tok_.read_int("aer_model");
  // The work of a Mie computation grows with its largest radius (mie.h).
  auto check_mie_work = [&](const std::string& prefix, const char* field) {
    const std::string m = mie_radius_limit_error(mie.r_max, disc_wavelengths());
    if (!m.empty()) tok_.fail(prefix + m, field);
  };

  if (c.aer_model < 0) {
    c.aer_profile_flag = 1;
    AeroProf& p = s_.aeroprof;
    p = AeroProf{};
    c.deck_layer_thickness.fill(0.0f);
    c.deck_layer_od55.fill(0.0f);
    tok_.begin_record("4a", "number of aerosol profile layers");
    const int n = tok_.read_int("n_aer_layers");
    if (n < 1 || n > max_aer_layers) {
      tok_.fail("n_aer_layers must be between 1 and " + std::to_string(max_aer_layers) +
                ", found " + std::to_string(n));
    }
    p.n_aer_layers = n;
    c.deck_aer_layers = n;
    float top = 0.0f;
    std::vector<std::pair<int, long>> layer_codes;  // code and deck line, from the ground up
    for (int i = 1; i <= n; ++i) {
      tok_.begin_record("4b", "aerosol profile layer " + std::to_string(i));
      const int k = n + 1 - i;
      const float thickness = tok_.read_real("layer_thickness");
      const float depth = tok_.read_real("layer_aod550");
      c.aer_model = tok_.read_int("layer_aer_model");
      layer_codes.emplace_back(c.aer_model, tok_.line_no());
      if (thickness < 0.0f || depth < 0.0f) {
        tok_.fail("the layer thickness and optical depth must not be negative, found " +
                      num(thickness) + " km and " + num(depth),
                  thickness < 0.0f ? "layer_thickness" : "layer_aod550");
      }
      c.deck_layer_thickness(i) = thickness;
      c.deck_layer_od55(i) = depth;
      p.aer_od55(k) = depth;
      top += thickness;
      p.aer_alt(k - 1) = top;
      c.aod550 += depth;
    }
    // One aerosol model serves the whole profile, that of the highest layer:
    // the warning names the line of the first layer whose code is not used.
    std::string codes;
    long first_unused = 0;
    for (const auto& [code, line] : layer_codes) {
      codes += (codes.empty() ? "" : ", ") + std::to_string(code);
      if (first_unused == 0 && code != c.aer_model) first_unused = line;
    }
    if (first_unused != 0) {
      tok_.warn("the aerosol profile layers have the model codes " + codes +
                    " from the ground up; every layer takes the model of the highest layer, " +
                    std::to_string(c.aer_model),
                first_unused);
    }
  }

  // Codes beyond 12 (or a negative code on the last profile layer) name no
  // aerosol model.
  if (c.aer_model < 0 || c.aer_model > 12) {
    tok_.fail("aer_model must be between 0 and 12, found " + std::to_string(c.aer_model),
              c.aer_profile_flag != 0 ? "layer_aer_model" : "aer_model");
  }

  OffsetArray<float, 1, 4>& f = c.mix_fractions;
  f.fill(0.0f);
  // A standard mixture has its fractions in the vocabulary.
  const AerosolModelTerms& terms = *aerosol_model_of(c.aer_model);
  if (terms.kind == AerosolKind::mixture) {
    for (int k = 1; k <= 4; ++k) f(k) = terms.fractions[k - 1];
  }
  switch (c.aer_model) {
    case 4: {
      tok_.begin_record("4", "user aerosol mixture");
      const char* const* names = mixture_fraction_names;
      for (int k = 1; k <= 4; ++k) f(k) = tok_.read_real(names[k - 1]);
      // The volume fractions are turned into number fractions by dividing by
      // their sum: a mixture of nothing has no optical properties.
      if (f(1) < 0.0f || f(2) < 0.0f || f(3) < 0.0f || f(4) < 0.0f) {
        int bad = 1;
        while (!(f(bad) < 0.0f)) ++bad;
        tok_.fail("the volume fractions must not be negative, found " + num(f(1)) + ", " +
                      num(f(2)) + ", " + num(f(3)) + ", " + num(f(4)),
                  names[bad - 1]);
      }
      if (f(1) == 0.0f && f(2) == 0.0f && f(3) == 0.0f && f(4) == 0.0f) {
        tok_.fail("the four volume fractions are all 0: the mixture contains no aerosol");
      }
      // Only their proportion counts, but their sum over the particle volumes
      // (soot 6.06e-5) is 32-bit: beyond about 1e33 it overflows and the
      // mixture is not a number.
      for (int k = 1; k <= 4; ++k) {
        if (f(k) > max_mix_fraction) {
          tok_.fail(std::string(names[k - 1]) + " must be at most " + num(max_mix_fraction) +
                        " (only the proportion of the four counts), found " + num(f(k)),
                    names[k - 1]);
        }
      }
      break;
    }
    case 8: {
      tok_.begin_record("4", "log-normal radius range and count");
      mie.r_min = tok_.read_real("r_min");
      mie.r_max = tok_.read_real("r_max");
      check_mie_work("", "r_max");
      mie.n_dist = tok_.read_int("n_dist");
      if (mie.n_dist < 1 || mie.n_dist > max_dist) {
        tok_.fail("n_dist must be between 1 and " + std::to_string(max_dist) + ", found " +
                  std::to_string(mie.n_dist));
      }
      for (int i = 1; i <= mie.n_dist; ++i) {
        tok_.begin_record("4", "log-normal distribution " + std::to_string(i));
        mie.dist_p1(i) = tok_.read_real("mean_radius");
        mie.dist_p2(i) = tok_.read_real("std_deviation");
        mie.dist_weight(i) = tok_.read_real("percent_density");
        c.deck_dist_weight(i) = mie.dist_weight(i);
        // The distribution is normal in log10 r with the deviation log10
        // sigma_g: a sigma_g of 1 divides by 0, below 1 the density is negative.
        if (!(mie.dist_p1(i) > 0.0f)) {
          tok_.fail("mean_radius must be above 0 um, found " + num(mie.dist_p1(i)), "mean_radius");
        }
        if (!(mie.dist_p2(i) > 1.0f)) {
          tok_.fail(
              "std_deviation (the geometric standard deviation sigma_g) must be above 1, "
              "found " +
                  num(mie.dist_p2(i)),
              "std_deviation");
        }
        // A share of the particles: only the proportion of the distributions
        // counts, divided by their particle volumes in 32 bits (3.4e38 gave
        // NaN).
        if (mie.dist_weight(i) > max_mix_fraction) {
          tok_.fail("percent_density must be at most " + num(max_mix_fraction) +
                        " (only the proportion of the distributions counts), found " +
                        num(mie.dist_weight(i)),
                    "percent_density");
        }
        if (mie.dist_weight(i) < 0.0f) {
          tok_.fail("percent_density must not be negative, found " + num(mie.dist_weight(i)),
                    "percent_density");
        }
        read_refractive_indices(mie, i);
      }
      break;
    }
    case 9:
      tok_.begin_record("4", "modified gamma radius range");
      mie.r_min = tok_.read_real("r_min");
      mie.r_max = tok_.read_real("r_max");
      check_mie_work("", "r_max");
      tok_.begin_record("4", "modified gamma parameters");
      mie.dist_p1(1) = tok_.read_real("alpha");
      mie.dist_p2(1) = tok_.read_real("b");
      mie.dist_p3(1) = tok_.read_real("gamma");
      read_refractive_indices(mie, 1);
      break;
    case 10:
      tok_.begin_record("4", "Junge power-law radius range");
      mie.r_min = tok_.read_real("r_min");
      mie.r_max = tok_.read_real("r_max");
      check_mie_work("", "r_max");
      tok_.begin_record("4", "Junge power-law exponent");
      mie.dist_p1(1) = tok_.read_real("alpha");
      read_refractive_indices(mie, 1);
      break;
    case 11: {
      tok_.begin_record("4", "sun-photometer table size");
      mie.n_radii = tok_.read_int("n_radii");
      if (mie.n_radii < 1 || mie.n_radii > max_radii) {
        tok_.fail("n_radii must be between 1 and " + std::to_string(max_radii) + ", found " +
                  std::to_string(mie.n_radii));
      }
      for (int i = 1; i <= mie.n_radii; ++i) {
        tok_.begin_record("4", "sun-photometer radius " + std::to_string(i));
        mie.sp_radius(i) = tok_.read_real("sp_radius");
        mie.sp_density(i) = tok_.read_real("sp_density");
      }
      mie.r_min = mie.sp_radius(1);
      mie.r_max = mie.sp_radius(mie.n_radii) + 1.0e-7f;
      check_mie_work("the last radius of the table gives r_max: ", "sp_radius");
      read_refractive_indices(mie, 1);
      break;
    }
    case 12:
      tok_.begin_record("4", "aerosol model file name");
      c.mie_file = read_file_name("mie_file");
      break;
    default:  // 0 to 3 and 5 to 7: no record of their own
      break;
  }

  // The radius grid of the Mie integrals is geometric: from 0 it never advances.
  if (c.aer_model >= 8 && c.aer_model <= 10 && !(mie.r_min > 0.0f)) {
    tok_.fail("r_min must be above 0 um, found " + num(mie.r_min));
  }
  if (c.aer_model == 11 && !(mie.r_min > 0.0f)) {
    tok_.fail(
        "the first radius of the table gives r_min and must be above 0 um, found " + num(mie.r_min),
        "sp_radius");
  }
  if (c.aer_model >= 8 && c.aer_model <= 11 && !(mie.r_min < mie.r_max)) {
    tok_.fail("r_min must be below r_max, found " + num(mie.r_min) + " and " + num(mie.r_max) +
              " um");
  }

  if (c.aer_model >= 8 && c.aer_model <= 11) {
    tok_.begin_record("4", "save flag of the Mie results");
    c.save_flag = tok_.read_int("save_flag");
    if (c.save_flag == 1) {
      tok_.begin_record("4", "file name of the Mie results");
      c.mie_file_base = read_file_name("mie_file_base");
    }
    std::string name =
        c.mie_file_base.substr(0, static_cast<std::size_t>(name_length(c.mie_file_base)));
    name += ".mie";
    name.resize(file_name_columns, ' ');
    c.mie_file = name;
  }
}

void SceneReader::read_aerosol_amount() {
  RunConfig& c = s_.cfg;
  tok_.begin_record("5", "visibility");
  c.visibility = tok_.read_real("visibility");
  if (c.visibility == 0.0f) {
    tok_.begin_record("5a", "aerosol optical depth at 550 nm");
    c.aod550 = tok_.read_real("aod550");
    if (c.aod550 < 0.0f) tok_.fail("aod550 must not be negative, found " + num(c.aod550));
    // The report restates the visibility this depth corresponds to, in a
    // field of at most 999.99 km; a smaller depth (below about 0.011, 0 gives
    // an infinite visibility) is restated as the depth alone.
    const float implied = visibility_from_aod550(c.aod550);
    c.visibility = std::isfinite(implied) && implied < 999.995f ? implied : 0.0f;
    return;
  }
  if (c.visibility < 0.0f) {
    // No aerosol amount: the report states the depth, 0, rather than the
    // deck's negative number as a visibility.
    c.visibility = 0.0f;
    return;
  }
  // The visibility is the range at which the extinction of the air at the
  // ground dims a black target to 2 % of its background (3.912 / extinction).
  // The molecules alone give air its longest range: a visibility beyond it is
  // clearer than air without any aerosol.
  // The profile the run takes for the atmospheric model of record 3.
  DoviAtm atm = s_.user_profile;
  load_model_profile(c.atm_model, atm);
  const float limit = molecular_visibility(atm.pressure_mb(1), atm.temperature_k(1));
  if (c.visibility > limit) {
    tok_.fail("visibility must be at most " + num(limit) +
                  " km, the visibility of the molecules alone at the ground of the profile (" +
                  num(atm.pressure_mb(1)) + " mb, " + num(atm.temperature_k(1)) +
                  " K) at 550 nm; found " + num(c.visibility) + " km",
              "visibility");
  }
  c.visibility_given = true;
}

// ------------------------------------------------------ altitudes, sensor

void SceneReader::read_target_altitude() {
  RunConfig& c = s_.cfg;
  tok_.begin_record("6", "target altitude");
  const float v = tok_.read_real("target_altitude");
  if (v >= 0.0f) {
    c.target_altitude = 0.0f;
    c.ref_uh2o = 1.424f;
    c.ref_uo3 = 0.344f;
  } else {
    c.target_altitude = -v;
  }
}

void SceneReader::read_sensor_altitude() {
  RunConfig& c = s_.cfg;
  tok_.begin_record("7", "sensor altitude");
  const float v = tok_.read_real("sensor_altitude");
  c.plane_altitude = -v;
  // The pressure at a ground sensor is that of the profile cut at the target,
  // and the aerosol depth below a satellite that of the whole column: the run
  // computes both (take_sensor_altitude).
  if (v >= 0.0f) {
    c.sensor_height = 0.0f;
    c.sensor_code = 0;
    c.aod550_plane = 0.0f;
    c.plane_uh2o = 0.0f;
  } else if (v <= -100.0f) {
    c.sensor_height = 1000.0f;
    c.sensor_pressure = 0.0f;
    c.ray_fraction = 1.0f;
    c.sensor_code = 4;
  } else {
    tok_.begin_record("7a", "water vapour and ozone below the plane");
    c.plane_uh2o = tok_.read_real("plane_uh2o");
    c.plane_uo3 = tok_.read_real("plane_uo3");
    // A negative water column asks for the profile's columns; otherwise both
    // are amounts of gas.
    if (c.plane_uh2o >= 0.0f && c.plane_uo3 < 0.0f) {
      tok_.fail("plane_uo3 must not be negative with a given water column, found " +
                num(c.plane_uo3));
    }
    c.sensor_code = c.plane_uh2o >= 0.0f ? 8 : 2;
  }
}

void SceneReader::read_plane_aerosol() {
  tok_.begin_record("7b", "aerosol optical depth below the plane");
  // The depth below the plane follows from the whole column and the plane's
  // height, which the run computes.
  s_.aod550_plane_requested = tok_.read_real("aod550_plane");
}

// -------------------------------------------------------------------- band

void SceneReader::read_band() {
  RunConfig& c = s_.cfg;
  DoviFfu& ffu = s_.band;
  tok_.begin_record("8", "band code");
  // A word in place of the code: a band by name or a Gaussian band. A code
  // is a number, so no deck with a code reads differently.
  if (!tok_.at_end() && std::isalpha(static_cast<unsigned char>((*tok_.peek_value())[0]))) {
    read_band_by_name();
    return;
  }
  c.band_code = tok_.read_int("band_code");
  // Below -2 no code has a band (-1 is the one wavelength).
  if (c.band_code < -2) {
    tok_.fail("band_code must be -2, -1, 0 or above, found " + std::to_string(c.band_code));
  }
  const bool user_filter = c.band_code == 1 || c.band_code >= 166;
  if (c.band_code == -2 || c.band_code == 0 || user_filter) {
    tok_.begin_record("8", "band limits");
    ffu.wl_inf = tok_.read_real("wl_inf");
    ffu.wl_sup = tok_.read_real("wl_sup");
  } else if (c.band_code == -1) {
    tok_.begin_record("8", "wavelength");
    c.wl_mono = tok_.read_real("wl_mono");
    ffu.wl_inf = c.wl_mono;
    ffu.wl_sup = c.wl_mono;
  } else {
    load_band(c.band_code, ffu);
  }
  if (c.band_code == -1) {
    check_band_bounds(ffu.wl_inf, ffu.wl_sup, "record 8 (wavelength)", "wl_mono", "wl_mono");
  } else {
    check_band_bounds(ffu.wl_inf, ffu.wl_sup, "record 8 (band limits)");
  }
  c.first_step = step_of(ffu.wl_inf);
  c.last_step = step_of(ffu.wl_sup);
  if (user_filter) {
    for (int l = c.first_step; l <= c.last_step; ++l) ffu.filter(l) = 0.0f;
    tok_.begin_record("8", "user filter function");
    bool positive = false;
    for (int l = c.first_step; l <= c.last_step; ++l) {
      const std::string name = "filter(" + std::to_string(l) + ")";
      ffu.filter(l) = tok_.read_real(name);
      if (ffu.filter(l) < 0.0f) {
        tok_.fail(name + " must not be negative, found " + num(ffu.filter(l)), name);
      }
      // The response is relative, in any unit, but the band sums weigh it by
      // the solar irradiance (up to about 2e3 W/m2/um) over up to 1501 steps
      // in 32 bits: from about 1e34 they overflow (an equivalent wavelength
      // of inf / inf).
      if (ffu.filter(l) > max_filter_value) {
        tok_.fail(name + " must be at most " + num(max_filter_value) +
                      " (the band sums are 32-bit), found " + num(ffu.filter(l)),
                  name);
      }
      positive = positive || ffu.filter(l) > 0.0f;
    }
    // The band values are filter-weighted means: a filter of zeros weighs nothing.
    if (!positive) tok_.fail("the filter is 0 at every step; it must be positive somewhere");
    warn_end_steps("user filter");
  }
}

void SceneReader::read_band_by_name() {
  RunConfig& c = s_.cfg;
  DoviFfu& ffu = s_.band;
  const std::string name = tok_.read_value("band_code");
  // The band is a filter of its own, as a user filter's: code 1.
  c.band_code = 1;
  std::string lower = name;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (lower == "gaussian") {
    tok_.begin_record("8", "gaussian band");
    const float centre = tok_.read_real("wl_centre");
    const float fwhm = tok_.read_real("fwhm");
    if (!(centre >= 0.25f && centre <= 4.0f)) {
      tok_.fail("wl_centre must be between 0.25 and 4 um, found " + num(centre), "wl_centre");
    }
    // Narrower than the 2.5 nm step, the grid cannot hold the band's shape
    // (a single wavelength is band code -1).
    if (!(fwhm >= 0.0025f && fwhm <= 3.75f)) {
      tok_.fail("fwhm must be between 0.0025 um (the 2.5 nm step) and 3.75 um, found " + num(fwhm),
                "fwhm");
    }
    load_gaussian_band(centre, fwhm, ffu);
    char text[96];
    std::snprintf(text, sizeof text, "gaussian %.4f um, fwhm %.4f um", static_cast<double>(centre),
                  static_cast<double>(fwhm));
    c.band_name = text;
  } else {
    NamedBand band;
    if (!find_named_band(name, band)) {
      const std::vector<std::string> close = close_band_names(name);
      std::string names;
      for (const std::string& n : close) names += (names.empty() ? "" : ", ") + n;
      tok_.fail("unknown band name " + quoted_excerpt(name) +
                    (close.empty() ? std::string("") : "; close names: " + names) +
                    " (docs/bands.md lists the bands by name; a band code is a number)",
                "band_code");
    }
    load_named_band(band, ffu);
    c.band_name = band.name();
  }
  c.first_step = step_of(ffu.wl_inf);
  c.last_step = step_of(ffu.wl_sup);
  if (lower == "gaussian") warn_end_steps("gaussian band");
}

// The band sums weigh the first and the last step by one half: a response cut
// at the bounds loses part of its weight. An end step of 1e-3 of the peak or
// more (the level the built-in tables' bounds stay below) is worth a warning.
void SceneReader::warn_end_steps(const char* what) {
  const RunConfig& c = s_.cfg;
  const DoviFfu& ffu = s_.band;
  float peak = 0.0f;
  for (int l = c.first_step; l <= c.last_step; ++l) peak = std::max(peak, ffu.filter(l));
  const bool first = ffu.filter(c.first_step) >= 1e-3f * peak;
  const bool last = ffu.filter(c.last_step) >= 1e-3f * peak;
  if (c.first_step == c.last_step || !(first || last)) return;
  char at[64];
  if (first && last) {
    std::snprintf(at, sizeof at, "first and last steps (%.4f and %.4f um) carry",
                  static_cast<double>(wavelength_of_step(c.first_step)),
                  static_cast<double>(wavelength_of_step(c.last_step)));
  } else {
    std::snprintf(at, sizeof at, "%s step (%.4f um) carries", first ? "first" : "last",
                  static_cast<double>(wavelength_of_step(first ? c.first_step : c.last_step)));
  }
  char loss[32];
  std::snprintf(loss, sizeof loss, "%.3g", 100.0 * end_step_loss(ffu, c.first_step, c.last_step));
  tok_.warn(std::string("the ") + what + "'s " + at +
            " response: the band sums weigh the first and the last step by one half, which "
            "leaves out " +
            loss + " % of the filter's weight (a 0 at each bound keeps it whole)");
}

// ------------------------------------------------------------------ ground

void SceneReader::read_step_values(SpectralArray& values, int first, int last, const char* what) {
  for (int l = first; l <= last; ++l) {
    const std::string name = std::string(what) + "(" + std::to_string(l) + ")";
    values(l) = tok_.read_real(name);
    check_range(values(l), 0.0f, 1.0f, name);
  }
}

// A Lambertian reflectance is a fraction of the irradiance.
float SceneReader::read_reflectance() {
  const float r = tok_.read_real("reflectance");
  check_range(r, 0.0f, 1.0f, "reflectance");
  return r;
}

void SceneReader::read_ground_type() {
  RunConfig& c = s_.cfg;
  for (int l = c.first_step; l <= c.last_step; ++l) {
    s_.target_refl(l) = 0.0f;
    s_.env_refl(l) = 0.0f;
  }
  c.env_fraction = 0.0f;
  c.target_radius = 0.0f;
  tok_.begin_record("9", "ground type");
  c.ground_inhomogeneous = tok_.read_int("ground_type");
}

void SceneReader::read_brdf_flag() {
  tok_.begin_record("10", "directional effect flag");
  s_.cfg.brdf_flag = tok_.read_int("brdf_flag");
}

void SceneReader::read_lambertian_ground() {
  RunConfig& c = s_.cfg;
  tok_.begin_record("11", "ground reflectance code");
  c.ground_code = tok_.read_int("ground_code");
  check_ground_code(c.ground_code, "ground_code");
  if (c.ground_code >= 1 && c.ground_code <= 4) {
    ground_spectrum(c.ground_code, s_.target_refl);
  } else if (c.ground_code == 0) {
    tok_.begin_record("11a", "constant ground reflectance");
    const float r = read_reflectance();
    for (int l = c.first_step; l <= c.last_step; ++l) s_.target_refl(l) = r;
  } else if (c.ground_code < 0) {
    tok_.begin_record("11b", "reflectance wavelength range");
    c.wl_refl_inf = tok_.read_real("wl_refl_inf");
    c.wl_refl_sup = tok_.read_real("wl_refl_sup");
    check_band_bounds(c.wl_refl_inf, c.wl_refl_sup, "record 11b (reflectance wavelength range)",
                      "wl_refl_inf", "wl_refl_sup");
    tok_.begin_record("11c", "spectral ground reflectance");
    read_step_values(s_.target_refl, step_of(c.wl_refl_inf), step_of(c.wl_refl_sup), "reflectance");
  }
  for (int l = c.first_step; l <= c.last_step; ++l) s_.env_refl(l) = s_.target_refl(l);
}

void SceneReader::read_brdf_model() {
  RunConfig& c = s_.cfg;
  BrdfParams& b = c.brdf;
  tok_.begin_record("12", "BRDF model");
  c.brdf_model = tok_.read_int("brdf_model");
  const BrdfModelTerms* model = brdf_model_of(c.brdf_model);
  if (model == nullptr) {
    tok_.fail("brdf_model must be between 0 and 10, found " + std::to_string(c.brdf_model));
  }
  auto check = [&](const BrdfParam& p) {
    const std::string e = brdf_range_error(p, brdf_real(b, p.field));
    if (!e.empty()) tok_.fail(e, p.name);
  };
  for (const BrdfRecord& r : model->records) {
    for (const BrdfParam& p : r.params) {
      if (p.field.table != nullptr) {
        // 13 azimuths, each with the zenith angles 0, 10, ..., 80, 85
        // degrees: the first value belongs to the last (largest) cosine.
        OffsetArray2<float, 1, 10, 1, 13>& t = b.*p.field.table;
        for (int k = 1; k <= 13; ++k) {
          tok_.begin_record(
              "12", std::string(r.label) + ", azimuth " + std::to_string(30 * (k - 1)) + " deg");
          for (int i = 10; i >= 1; --i) t(i, k) = tok_.read_real(p.name);
        }
        continue;
      }
      if (&p == r.params.data()) tok_.begin_record("12", r.label);
      if (p.fixed) {
        brdf_integer(b, p.field) = p.fixed_value;
      } else if (p.integer) {
        brdf_integer(b, p.field) = tok_.read_int(p.name);
      } else {
        brdf_real(b, p.field) = tok_.read_real(p.name);
        if (p.check_at == CheckAt::read) check(p);
      }
    }
  }
  for (const char* name : model->end_checks) check(*brdf_param(*model, name));
  for (const BrdfRecord& r : model->records) {
    for (const BrdfParam& p : r.params) {
      if (p.has_default && brdf_real(b, p.field) < p.default_below) {
        brdf_real(b, p.field) = p.default_value;
      }
    }
  }
  if (model->check != nullptr) {
    if (const auto e = model->check(b, s_.band.wl_inf, s_.band.wl_sup)) {
      tok_.fail(*e,
                model->check_field != nullptr ? std::string(model->check_field) : canopy_field(*e));
    }
  }
  // The zenith-angle limit of the Pinty-Verstraete model is checked by the
  // run, once a satellite mode has computed its angles.
  if (c.brdf_model == 2) s_.verstraete_place = tok_.place();
}

void check_verstraete_angles(const DeckPlace& place, float mu_s, float mu_v, float solar_zenith,
                             float view_zenith) {
  // Beyond 1.57 rad (89.954 degrees) the model gives -1 for every direction
  // lit or seen at that angle.
  if (std::acos(mu_s) > 1.57f || std::acos(mu_v) > 1.57f) {
    place.fail(
        "the Pinty-Verstraete model takes solar and view zenith angles up to 1.57 rad "
        "(89.95 degrees), found " +
            num(solar_zenith) + " and " + num(view_zenith) + " degrees",
        std::acos(mu_s) > 1.57f ? "solar_zenith" : "view_zenith");
  }
}

void SceneReader::read_inhomogeneous_ground() {
  RunConfig& c = s_.cfg;
  tok_.begin_record("9a", "target and environment");
  c.target_code = tok_.read_int("target_code");
  check_ground_code(c.target_code, "target_code");
  c.env_code = tok_.read_int("env_code");
  check_ground_code(c.env_code, "env_code");
  c.target_radius = tok_.read_real("target_radius");
  if (c.target_radius < 0.0f) {
    tok_.fail("target_radius must not be negative, found " + std::to_string(c.target_radius));
  }
  // No disc on the Earth is wider than the Earth (its radius, 6371 km); from
  // about 200 km on the target is its own environment to 32-bit precision.
  if (c.target_radius > max_target_radius) {
    tok_.fail("target_radius must be at most " + num(max_target_radius) +
              " km (the radius of the Earth), found " + num(c.target_radius) + " km");
  }
  auto read_ground = [&](int code, SpectralArray& r, const char* id, const char* name) {
    if (code >= 1 && code <= 4) {
      ground_spectrum(code, r);
    } else if (code == 0) {
      // One reflectance for the whole band, as on record 11a.
      tok_.begin_record(id, name);
      const float v = read_reflectance();
      for (int l = c.first_step; l <= c.last_step; ++l) r(l) = v;
    } else if (code < 0) {
      tok_.begin_record(id, name);
      read_step_values(r, c.first_step, c.last_step, "reflectance");
    }
  };
  read_ground(c.target_code, s_.target_refl, "9a", "target reflectance");
  read_ground(c.env_code, s_.env_refl, "9a", "environment reflectance");
  c.brdf_flag = 0;
}

// ------------------------------------------------- correction, polarization

void SceneReader::read_correction() {
  RunConfig& c = s_.cfg;
  tok_.begin_record("13", "atmospheric correction");
  c.corr_flag = tok_.read_int("corr_flag");
  if (c.corr_flag >= 0) {
    c.corr_flag = 1;
    tok_.begin_record("13a", "correction input");
    c.corr_input = tok_.read_real("corr_input");
  }
}

void SceneReader::read_surface_polarization() {
  RunConfig& c = s_.cfg;
  tok_.begin_record("14", "surface polarization");
  c.surf_pol_code = tok_.at_end() ? 0 : tok_.read_int("surf_pol_code");
  s_.surf_pol_deck_code = c.surf_pol_code;
  // 0 stands for an absent record: the ground's own polarization.
  if (c.surf_pol_code < 0 || c.surf_pol_code > 3) {
    tok_.fail(
        "surf_pol_code must be 0 (the ground's own polarization), 1 (Q and U given), 2 "
        "(Nadal and Breon) or 3 (sun glint), found " +
            std::to_string(c.surf_pol_code),
        "surf_pol_code");
  }
  switch (c.surf_pol_code) {
    case 1:
      tok_.begin_record("14", "surface Q and U");
      c.surf_q = tok_.read_real("surf_q");
      c.surf_u = tok_.read_real("surf_u");
      // A Lambertian ground cannot reflect more polarized light than light.
      if (c.brdf_flag <= 0) {
        const float rop = surface_rop(c);
        for (int l = c.first_step; l <= c.last_step; ++l) {
          if (rop > s_.target_refl(l)) {
            tok_.fail("the polarized reflectance sqrt(surf_q^2 + surf_u^2) = " + num(rop) +
                          " exceeds the ground reflectance " + num(s_.target_refl(l)) +
                          " at step " + std::to_string(l) + " (degree of polarization above 100 %)",
                      std::abs(c.surf_q) >= std::abs(c.surf_u) ? "surf_q" : "surf_u");
          }
        }
      }
      break;
    case 2:
      tok_.begin_record("14", "vegetation fraction");
      c.veg_fraction = tok_.read_real("veg_fraction");
      check_range(c.veg_fraction, 0.0f, 1.0f, "veg_fraction");
      break;
    case 3:
      tok_.begin_record("14", "wind for the sun glint");
      c.wind_speed = tok_.read_real("wind_speed");
      // The facet slope widths are square roots of the wind speed.
      if (!(c.wind_speed > 0.0f)) {
        tok_.fail("wind_speed must be above 0 m/s, found " + num(c.wind_speed));
      }
      c.wind_azimuth = tok_.read_real("wind_azimuth");
      check_range(c.wind_azimuth, -360.0f, 360.0f, "wind_azimuth", " degrees");
      // The wind's azimuth relative to the sun's is the run's (a satellite
      // mode computes the sun's).
      break;
    default:  // 0
      // The surface itself decides: the ocean polarizes by its glint, the
      // Kuusk canopy as bare vegetation; other grounds do not polarize.
      if (c.brdf_flag >= 1 && c.brdf_model == 6) {
        c.surf_pol_code = 3;
        c.wind_speed = c.brdf.wind_speed;
        c.wind_azimuth = c.brdf.wind_azimuth;
      } else if (c.brdf_flag >= 1 && c.brdf_model == 9) {
        c.surf_pol_code = 2;
        c.veg_fraction = 0.0f;
      } else {
        c.surf_q = 0.0f;
        c.surf_u = 0.0f;
      }
      break;
  }
}

// ------------------------------------------------------------ whole deck

void load_model_profile(int atm_model, DoviAtm& atm) {
  switch (atm_model) {
    case 1:
      tropic(atm);
      break;
    case 2:
      midsum(atm);
      break;
    case 3:
      midwin(atm);
      break;
    case 4:
      subsum(atm);
      break;
    case 5:
      subwin(atm);
      break;
    case 0:
    case 6:
    case 8:
      us62(atm);
      break;
    default:
      break;  // 7: the deck's own profile
  }
}

void read_deck(std::istream& in, SceneConfig& s, std::vector<ValuePlace>* places) {
  s.band.filter.fill(1.0f);  // no filter: every step counts
  SceneReader r(in, s);
  DeckTokenizer& tok = r.tokenizer();
  tok.keep_places(places);
  DeckGroup current = DeckGroup::geometry;
  std::size_t warned = 0;
  // The warnings given since the last group are this one's.
  auto close = [&](DeckGroup g) {
    for (; warned < tok.warnings().size(); ++warned) {
      s.log.warnings.emplace_back(g, tok.warnings()[warned]);
    }
    DeckGroupLog& l = s.log.groups[static_cast<int>(g)];
    l.read = true;
    l.line_no = tok.line_no();
    l.record_lines = tok.record_lines();
    l.left_over = tok.left_over_warning();
  };
  auto group = [&](DeckGroup g, void (SceneReader::*read)()) {
    current = g;
    (r.*read)();
    close(g);
  };
  const RunConfig& c = s.cfg;
  try {
    group(DeckGroup::geometry, &SceneReader::read_geometry);
    group(DeckGroup::atmosphere, &SceneReader::read_atmosphere);
    group(DeckGroup::aerosol_model, &SceneReader::read_aerosol_model);
    if (c.aer_profile_flag == 0)
      group(DeckGroup::aerosol_amount, &SceneReader::read_aerosol_amount);
    group(DeckGroup::target_altitude, &SceneReader::read_target_altitude);
    group(DeckGroup::sensor_altitude, &SceneReader::read_sensor_altitude);
    if (c.sensor_code == 2 || c.sensor_code == 8) {
      group(DeckGroup::plane_aerosol, &SceneReader::read_plane_aerosol);
    }
    group(DeckGroup::band, &SceneReader::read_band);
    group(DeckGroup::ground_type, &SceneReader::read_ground_type);
    if (c.ground_inhomogeneous <= 0) {
      group(DeckGroup::brdf_flag, &SceneReader::read_brdf_flag);
      if (c.brdf_flag <= 0) {
        group(DeckGroup::lambertian_ground, &SceneReader::read_lambertian_ground);
      } else {
        group(DeckGroup::brdf_model, &SceneReader::read_brdf_model);
      }
    } else {
      group(DeckGroup::inhomogeneous_ground, &SceneReader::read_inhomogeneous_ground);
    }
    group(DeckGroup::correction, &SceneReader::read_correction);
    group(DeckGroup::surface_polarization, &SceneReader::read_surface_polarization);
    group(DeckGroup::end, &SceneReader::finish);
  } catch (...) {
    // An input error, or the stream failing under the reader: the run meets
    // it when it reaches this group.
    s.log.error = std::current_exception();
    s.log.error_group = current;
    close(current);
  }
  s.log.records = tok.records();
}

SceneConfig read_deck(std::istream& in) {
  SceneConfig s;
  read_deck(in, s);
  return s;
}

// ------------------------------------------------------------ the run's view

DeckReader::DeckReader(std::istream& in) : scene_(std::make_unique<SceneConfig>()) {
  read_deck(in, *scene_);
}

void DeckReader::reach(DeckGroup g) {
  reached_ = std::max(reached_, static_cast<int>(g));
  const auto& w = scene_->log.warnings;
  while (warned_ < w.size() && static_cast<int>(w[warned_].first) <= reached_) {
    warnings_.push_back(w[warned_++].second);
  }
  if (scene_->log.error && static_cast<int>(scene_->log.error_group) <= reached_) {
    std::rethrow_exception(scene_->log.error);
  }
}

const DeckGroupLog* DeckReader::last_read() const {
  for (int g = reached_; g >= 0; --g) {
    if (scene_->log.groups[g].read) return &scene_->log.groups[g];
  }
  return nullptr;
}

void DeckReader::stop() {
  const DeckGroupLog* l = last_read();
  if (l != nullptr && l->left_over) warnings_.push_back(*l->left_over);
}

long DeckReader::line_no() const {
  const DeckGroupLog* l = last_read();
  return l != nullptr ? l->line_no : 0;
}

long DeckReader::line_of(const std::string& id) const {
  const DeckGroupLog* l = last_read();
  if (l == nullptr) return 0;
  for (const auto& [record, line] : l->record_lines) {
    if (record == id) return line;
  }
  return 0;
}

}  // namespace dov

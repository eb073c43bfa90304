// The input deck, read record group by record group as the run needs it.
//
// The run sequence pulls one group at a time and computes in between: the
// geometry is turned into angles before the atmosphere record is read, the
// plane profile is built between records 7a and 7b, and so on. Each read_*
// function reads its records, stores the values in the run configuration and
// derives what the deck itself defines (codes, defaults, step ranges). A deck
// that cannot be read throws InputError naming the record and the token.
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "atmosphere/profile_checks.h"  // max_uh2o, max_uo3
#include "run/run.h"
#include "deck/deck_tokenizer.h"

namespace dov {

class DeckReader {
 public:
  explicit DeckReader(std::istream& in) : tok_(in) {}

  void read_geometry(Run& run);       // records 1 and 2
  void read_atmosphere(Run& run);     // record 3 with the user profile or contents
  void read_aerosol_model(Run& run);  // record 4 with profile, mixture, Mie and file records
  // Record 5 (and 5a), only without a profile. True when the deck gives a
  // visibility, from which the optical depth is still to be computed.
  bool read_aerosol_amount(Run& run);
  void read_target_altitude(Run& run);       // record 6
  void read_sensor_altitude(Run& run);       // record 7, and record 7a for a plane
  void read_plane_aerosol(Run& run);         // record 7b (plane only), after the plane profile
  void read_band(Run& run);                  // record 8 with its wavelengths or user filter
  void read_ground_type(Run& run);           // record 9
  void read_brdf_flag(Run& run);             // record 10 (homogeneous ground)
  void read_lambertian_ground(Run& run);     // record 11 with 11a / 11b / 11c
  void read_brdf_model(Run& run);            // record 12 with the model's parameter records
  void read_inhomogeneous_ground(Run& run);  // record 9a with its reflectance records
  void read_correction(Run& run);            // record 13 (and 13a)
  void read_surface_polarization(Run& run);  // record 14, optional, and the surface default
  // After record 14: warns about any text after it (not read).
  void finish() { tok_.finish(); }
  // At a stop point: warns about a number left on the current line.
  void stop() { tok_.check_left_over(); }

  // Warnings about the deck ("warning: deck line N: ..."), in order: a number
  // left after a record's values, text after the last record, aerosol
  // profile layers of different models.
  const std::vector<std::string>& warnings() const { return tok_.warnings(); }
  // The deck line reached, and the line of the last record `id` ("7a"; 0
  // if none was read).
  long line_no() const { return tok_.line_no(); }
  long line_of(const std::string& id) const { return tok_.line_of(id); }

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
  void check_position(const Run& run);
  // An input error unless lo <= v <= hi; `unit` follows the bounds (" km").
  void check_range(float v, float lo, float hi, std::string_view what, const char* unit = "");

  DeckTokenizer tok_;
};

// The name of record 2 for a geometry code of record 1 ("user geometry").
const char* geometry_record_name(int geom_code);

// Largest value of a user filter (record 8): a relative response, in any unit.
inline constexpr float max_filter_value = 1.0e30f;
// Largest BRDF (reflectance factor) of a ground in the observation direction
// (record 12: the measured value of model 0, and what any model computes): a
// surface lit by the sun looks at most as bright as the sun itself, a
// reflectance factor of pi / (the sun's solid angle) = (distance / solar
// radius)^2, 47,800 at aphelion (1.521e8 km over 6.957e5 km).
inline constexpr float max_brdf = 47800.0f;
// Largest target radius of an inhomogeneous ground (record 9a), km.
inline constexpr float max_target_radius = 6371.0f;
// Largest volume fraction of a user aerosol mixture (record 4): the fractions
// are a proportion, divided by the particle volumes in 32 bits.
inline constexpr float max_mix_fraction = 1.0e30f;
// Largest real and imaginary refractive index of a Mie aerosol (record 4).
inline constexpr float max_refr = 10.0f;

// Aerosol optical depth at 550 nm below a plane at height h (km above the
// target), from the deck value `requested` and the whole-column `aod550`.
float plane_aod550(float aod550, float requested, float h);

// The visibility (km) of air without aerosol at 550 nm, at a pressure (mb)
// and temperature (K): 340 km at 1013.25 mb and 288.15 K. No visibility can
// exceed it.
float molecular_visibility(float pressure_mb, float temperature_k);

// The visibility (km) that corresponds to a given 550 nm optical depth, for
// the report of a deck that gives the depth instead.
float visibility_from_aod550(float aod550);

}  // namespace dov

// The scene configuration: a whole deck read at once, before anything of the
// run is computed.
//
// It holds every value the deck gives (the run configuration and the deck's
// arrays: the user profile, the filter, the ground reflectances, the aerosol
// profile and the Mie inputs), the deck line of every record, and how the
// reading went record group by record group: the warnings each group gave,
// the first error met (with its group) and the deck lines reached. A run
// takes the groups in the order of its stages and meets each warning and
// error where a reader pulling one group at a time would have met it.
#pragma once

#include <exception>
#include <istream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "aerosol/mie_in.h"
#include "atmosphere/atm_records.h"
#include "deck/config.h"
#include "deck/deck_tokenizer.h"
#include "spectra/ffu.h"
#include "transfer/aeroprof.h"

namespace dov {

// The record groups of a deck, in deck order: what one stage of a run reads
// before it computes.
enum class DeckGroup {
  geometry,              // records 1 and 2
  atmosphere,            // record 3 with the user profile or contents
  aerosol_model,         // record 4 with profile, mixture, Mie and file records
  aerosol_amount,        // record 5 (and 5a), only without a profile
  target_altitude,       // record 6
  sensor_altitude,       // record 7, and record 7a for a plane
  plane_aerosol,         // record 7b (plane only)
  band,                  // record 8 with its wavelengths or user filter
  ground_type,           // record 9
  brdf_flag,             // record 10 (homogeneous ground)
  lambertian_ground,     // record 11 with 11a / 11b / 11c
  brdf_model,            // record 12 with the model's parameter records
  inhomogeneous_ground,  // record 9a with its reflectance records
  correction,            // record 13 (and 13a)
  surface_polarization,  // record 14, optional
  end,                   // what follows the last record
};
inline constexpr int deck_group_count = static_cast<int>(DeckGroup::end) + 1;

// How the reading of one group ended.
struct DeckGroupLog {
  bool read = false;  // the deck has the group and its reading began
  long line_no = 0;   // the deck line reached
  // The last line of every record id read up to here ("4": the last record 4).
  std::vector<std::pair<std::string, long>> record_lines;
  // The warning about a number left on the last line read, when a run stops
  // after this group.
  std::optional<std::string> left_over;
};

// How the reading of the deck went.
struct DeckLog {
  // The warnings, each with the group whose reading gave it, in order.
  std::vector<std::pair<DeckGroup, std::string>> warnings;
  // The first error met (an input error, or the stream's failure), and the
  // group being read then; the deck is not read further.
  std::exception_ptr error;
  DeckGroup error_group = DeckGroup::end;
  DeckGroupLog groups[deck_group_count];
  std::vector<RecordLine> records;  // every record read, with its line

  const DeckGroupLog& group(DeckGroup g) const { return groups[static_cast<int>(g)]; }
};

struct SceneConfig {
  RunConfig cfg;  // the deck's values and what the deck defines from them
  // Record 1: the highest scattering order of a geometry code below -10
  // (0: the code sets none).
  int max_order = 0;
  DoviAtm user_profile;              // record 3, atmospheric model 7
  AeroProf aeroprof;                 // records 4a / 4b, a profile (aer_model < 0)
  MieIn mie_in;                      // record 4, Mie models 8 to 11
  float aod550_plane_requested = 0;  // record 7b as given
  DoviFfu band;                      // record 8: bounds and filter (1 without one)
  SpectralArray target_refl;         // records 11 / 9a
  SpectralArray env_refl;
  int surf_pol_deck_code = 0;  // record 14 as given (0 also when absent)
  // Record 12, Pinty-Verstraete: where its zenith-angle check names the deck
  // (the angles of a satellite mode are known only once computed).
  DeckPlace verstraete_place;

  DeckLog log;
};

// Reads the whole deck. Never throws for the deck's sake: the first error met
// is kept in log.error with the group it happened in. With `places`, the
// place of every value read, in deck order, goes there.
void read_deck(std::istream& in, SceneConfig& scene, std::vector<ValuePlace>* places = nullptr);
SceneConfig read_deck(std::istream& in);

// The profile of a built-in atmospheric model code into `atm` (7, the deck's
// own profile, leaves it as it is).
void load_model_profile(int atm_model, DoviAtm& atm);

// The Pinty-Verstraete model takes zenith angles up to 1.57 rad: an input
// error at `place` beyond, from the cosines of the run's angles (degrees).
void check_verstraete_angles(const DeckPlace& place, float mu_s, float mu_v, float solar_zenith,
                             float view_zenith);

}  // namespace dov

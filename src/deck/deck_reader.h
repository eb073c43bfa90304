// The input deck, read whole into a scene configuration (scene_config.h),
// and taken by a run group by group.
//
// The reader reads every record before the run computes anything; a run
// then reaches the record groups in the order of its stages (the geometry is
// turned into angles before the atmosphere is taken, the plane profile is
// built between records 7a and 7b, and so on). Reaching a group gives its
// warnings and raises the error its reading met, so that a run meets them
// where a reader pulling one group at a time would have, and a run that
// stops early shows nothing of the records after.
#pragma once

#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "deck/brdf_vocabulary.h"  // max_brdf
#include "deck/scene_config.h"

namespace dov {

class DeckReader {
 public:
  // Reads the whole deck.
  explicit DeckReader(std::istream& in);

  const SceneConfig& scene() const { return *scene_; }

  // The run reaches group `g`: the warnings of the groups up to it are given,
  // and the error the reading met in it (or before) is raised.
  void reach(DeckGroup g);
  // After record 14: the text after it (not read).
  void finish() { reach(DeckGroup::end); }
  // At a stop point: warns about a number left on the last line reached.
  void stop();

  // Warnings about the deck ("warning: deck line N: ..."), in order, of the
  // groups reached: a number left after a record's values, text after the
  // last record, aerosol profile layers of different models.
  const std::vector<std::string>& warnings() const { return warnings_; }
  // The deck line reached, and the line of the last record `id` ("7a"; 0
  // if none was read), as of the group reached.
  long line_no() const;
  long line_of(const std::string& id) const;

 private:
  const DeckGroupLog* last_read() const;  // the last group read up to the one reached

  std::unique_ptr<SceneConfig> scene_;  // large: off the stack
  int reached_ = -1;
  std::size_t warned_ = 0;  // warnings of the log given so far
  std::vector<std::string> warnings_;
};

// The name of record 2 for a geometry code of record 1 ("user geometry").
const char* geometry_record_name(int geom_code);

// Largest value of a user filter (record 8): a relative response, in any unit.
inline constexpr float max_filter_value = 1.0e30f;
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

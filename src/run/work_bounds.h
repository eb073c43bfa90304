// Caps on the work of one run, for the fuzzing harnesses only (not part of
// the public API): a fuzzed deck may ask for minutes of Mie series or of
// orders of scattering, and a harness must try thousands of decks a minute.
// Under a cap the numbers differ from a normal run's, but every property of a
// sound run (tests/api/run_properties.h) still holds. The defaults (0,
// false) are no cap: a normal run never meets one.
#pragma once

#include <string_view>

#include "dov/dov.h"

namespace dov {

struct WorkBounds {
  // At most this many orders of scattering in each solver series (the deck's
  // own maximum, record 1, still applies when it is lower).
  int max_scattering_order = 0;
  // At most this many radius steps per size distribution of a Mie model: a
  // longer range is walked on a coarser geometric grid from r_min to r_max.
  int max_mie_radius_steps = 0;
  // The solvers run only at the discrete wavelengths that bracket the band's
  // equivalent wavelength (two, as for one wavelength); the band's other
  // discrete wavelengths take the functions of the nearest of them.
  bool equivalent_wavelength_only = false;
};

// simulate (dov.h) under the caps.
Result simulate_bounded(std::string_view deck, const Options& options, const WorkBounds& bounds);

}  // namespace dov

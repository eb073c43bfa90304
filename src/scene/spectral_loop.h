// The spectral integration: the signal at the sensor step by step over the
// band at 2.5 nm, integrated with the filter and the solar irradiance.
#pragma once

#include "scene/band_results.h"

namespace dov {

struct Run;

// Runs the loop over first_step..last_step (writing the step table for band
// code -2) and returns the band results.
BandResults spectral_loop(Run& run);

}  // namespace dov

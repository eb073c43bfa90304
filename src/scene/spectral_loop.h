// The spectral integration: the signal at the sensor step by step over the
// band at 2.5 nm, integrated with the filter and the solar irradiance.
#pragma once

#include "scene/band_results.h"

namespace dov {

struct Run;
struct ScatteringSolution;

// Runs the loop over first_step..last_step (writing the step table for band
// code -2) and returns the band results: the atmospheric functions and the
// aerosol's optics from the solution, the ground's terms, the band and the
// gases from the run.
BandResults spectral_loop(Run& run, const ScatteringSolution& solution);

}  // namespace dov

// The spectral integration: the signal at the sensor step by step over the
// band at 2.5 nm, integrated with the filter and the solar irradiance.
#pragma once

#include "scene/band_results.h"

namespace dov {

struct Run;
struct ScatteringSolution;

// Runs the loop over first_step..last_step and returns the band results: the
// atmospheric functions and the aerosol's optics from the solution, the
// ground's terms, the band and the gases from the run. For band code -2 it
// fills `steps` (empty otherwise), also when a model stops the run in the
// loop; the report writes it (write_step_table).
BandResults spectral_loop(Run& run, const ScatteringSolution& solution, StepTable& steps);

}  // namespace dov

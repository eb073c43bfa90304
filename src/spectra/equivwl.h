// Equivalent wavelength of a band.
#pragma once

#include "spectra/ffu.h"
#include "util/report_format.h"

namespace dov {

// Mean wavelength (um) of steps first_step..last_step weighted by the filter
// of `ffu` times the solar irradiance, by the trapezoid rule (end weights
// halved, a one-step band halved once), all in 32-bit floats. `step` is the
// step width in um (0.0025). `report` receives the messages of solirr.
// Steps outside 1..1501 or last_step below first_step (no defined result)
// throw std::out_of_range; band bounds are checked on input.
float equivwl(int first_step, int last_step, float step, const DoviFfu& ffu, Report& report);

}  // namespace dov

// Extraterrestrial solar spectral irradiance on the 2.5 nm grid.
#pragma once

#include "util/report_format.h"

namespace dov {

// Irradiance (W/m2/um, mean Earth-Sun distance) of the grid step nearest to
// `wavelength` (um), in 32-bit arithmetic. Below 0.25 um two message lines go
// to the report and the value at 0.25 um is used. Above 4.0 um there is no
// table value: std::out_of_range (band bounds are checked on input).
float solirr(float wavelength, Report& report);

}  // namespace dov

// The atmospheric functions of a band: the solvers at the discrete
// wavelengths it needs, and the aerosol and molecular depths at its
// equivalent wavelength.
#pragma once

#include "run/run.h"

namespace dov {

// Atmospheric functions at the discrete wavelengths of the band, and the
// aerosol and molecular depths at its equivalent wavelength.
void atmospheric_functions_of_band(Run& run);

// A sensor above the ground reads the U reflectances of the discrete
// wavelengths: none may be the solvers' marker of a U not computed (that of
// a sensor on the ground).
void check_u_computed(const Run& run);

}  // namespace dov

// Aerosol optical depth at 550 nm from the horizontal visibility.
#pragma once

#include "atmosphere/atm_records.h"
#include "util/disc_records.h"

namespace dov {

// oda550: the 550 nm aerosol optical depth of the profile `atm` (levels 1..33
// at altitude_km) for a visibility in km. The aerosol number density of each
// level is interpolated in 1 / visibility between the 5 km and 23 km
// profiles; each layer takes the geometric mean of its two level densities
// times its thickness, scaled by aod_factor. 0 for no aerosol (code 0) or a
// visibility of 0. Beyond about 327 km the ground-level density of the
// interpolation turns negative; a level density at or below 0 is taken as 0
// (the limit of the geometric mean), so such a layer adds nothing.
float oda550(int aer_model, float visibility, const DoviAtm& atm, const DoviDel& del);

}  // namespace dov

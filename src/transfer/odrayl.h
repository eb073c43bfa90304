// Rayleigh (molecular) optical depth of the whole 34-level profile.
#pragma once

#include "atmosphere/atm_records.h"
#include "util/disc_records.h"

namespace dov {

// odrayl: optical depth of molecular scattering at wl (um) through the 33
// layers of `atm`, from the refractive index of standard air (a dispersion
// formula in wavenumber) and the King factor (6 + 3 depol) / (6 - 7 depol),
// the number density scaled by p / T against 1013.25 mb and 288.15 K, the
// density 2.54743E+19 cm-3 at those conditions. Mixed precision: the index
// and the layer coefficient in 64 bits, each layer's coefficient rounded to
// 32 bits and the layer sum accumulated in 32 bits.
float odrayl(const DoviAtm& atm, const DoviDel& del, float wl);

}  // namespace dov

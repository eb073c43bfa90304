// Built-in spectral reflectances of Lambertian grounds on the 2.5 nm grid
// (ground codes 1 to 4). Each routine overwrites all 1501 entries; outside a
// spectrum's support the reflectance is 0.
#pragma once

#include "spectra/ffu.h"

namespace dov {

void vegeta(SpectralArray& spectrum);  // 1: green vegetation, 0.3975-2.6 um
void clearw(SpectralArray& spectrum);  // 2: clear water, 0.3975-0.7675 um
void sand(SpectralArray& spectrum);    // 3: dry sand, 0.3975-2.3 um
void lakew(SpectralArray& spectrum);   // 4: lake water, 0.3525-0.9875 um

// The spectrum of ground code 1..4 into `spectrum`; any other code throws
// std::out_of_range (constant and user reflectances are read from the deck).
void ground_spectrum(int ground_code, SpectralArray& spectrum);

}  // namespace dov

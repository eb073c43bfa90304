// The seven built-in aerosol components. Each routine loads its tables:
// per-particle extinction and scattering (um^2) and the asymmetry factor at
// the 20 discrete wavelengths into one row of dovi_coef, and its phase matrix
// on the 83-angle grid into dovi_aerbas (j = 1..83).
#pragma once

#include "aerosol/aer_records.h"

namespace dov {

// Angles of the built-in phase tables.
inline constexpr int component_n_quad = 83;

// The four basic components of the mixtures, rows k = 1..4 of dovi_coef; each
// also sets its comp_volume(k) (um^3).
void dust(DoviCoef& coef, DoviAerbas& aerbas);  // dust-like, k = 1
void wate(DoviCoef& coef, DoviAerbas& aerbas);  // water-soluble, k = 2
void ocea(DoviCoef& coef, DoviAerbas& aerbas);  // oceanic, k = 3
void soot(DoviCoef& coef, DoviAerbas& aerbas);  // soot, k = 4

// The single-component models, row 1 of dovi_coef; comp_volume is not set.
void bdm(DoviCoef& coef, DoviAerbas& aerbas);  // desert
void bbm(DoviCoef& coef, DoviAerbas& aerbas);  // biomass burning
void stm(DoviCoef& coef, DoviAerbas& aerbas);  // stratospheric

}  // namespace dov

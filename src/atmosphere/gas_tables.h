// Constant tables of the gaseous absorption: the random-band coefficients of
// seven gases on 10 cm-1 intervals, the water-vapour continuum and the ozone
// absorption of the visible and ultraviolet bands.
#pragma once

#include "util/offset_array.h"

namespace dov {

// One 10 cm-1 interval of a band-model table: c1 absorption strength (cm2/g at
// 250 K), c2 line-width coefficient (1/atm at 250 K), c3, c4 linear and
// quadratic temperature coefficients of the strength scaling, c5, c6 those of
// the width scaling, c7, c8 the interval's lower and upper wavenumbers (cm-1).
using BandCoefficients = OffsetArray<float, 1, 8>;

inline constexpr int band_families = 6;      // 2500, 5060, 7620, 10180, 12740, 15300 cm-1
inline constexpr int band_table_rows = 256;  // 10 cm-1 each

// The coefficient routines: row `row` (1..256) of each table. The name gives
// the gas and the wavenumber family 1..6 of the table (family f starts at
// 2500 + 2560 (f - 1) cm-1).
BandCoefficients wava1(int row);  // water vapour
BandCoefficients wava2(int row);
BandCoefficients wava3(int row);
BandCoefficients wava4(int row);
BandCoefficients wava5(int row);
BandCoefficients wava6(int row);
BandCoefficients dica1(int row);  // carbon dioxide
BandCoefficients dica2(int row);
BandCoefficients dica3(int row);
BandCoefficients oxyg3(int row);  // oxygen
BandCoefficients oxyg4(int row);
BandCoefficients oxyg5(int row);
BandCoefficients oxyg6(int row);
BandCoefficients ozon1(int row);  // ozone
BandCoefficients niox1(int row);  // nitrous oxide
BandCoefficients niox2(int row);
BandCoefficients niox3(int row);
BandCoefficients niox4(int row);
BandCoefficients niox5(int row);
BandCoefficients niox6(int row);
BandCoefficients meth1(int row);  // methane
BandCoefficients meth2(int row);
BandCoefficients meth3(int row);
BandCoefficients meth4(int row);
BandCoefficients meth5(int row);
BandCoefficients meth6(int row);
BandCoefficients moca1(int row);  // carbon monoxide
BandCoefficients moca2(int row);
BandCoefficients moca3(int row);
BandCoefficients moca4(int row);
BandCoefficients moca5(int row);
BandCoefficients moca6(int row);

// The coefficients of gas `gas` in the band-model order (1 water vapour,
// 2 carbon dioxide, 3 oxygen, 4 ozone, 5 nitrous oxide, 6 methane, 7 carbon
// monoxide) for family `family`, row `row`. All zero where the gas has no
// table for the family, for a family outside 1..6 and for a row outside
// 1..256 (wavenumbers below 2500 cm-1 reach rows below 1).
BandCoefficients band_coefficients(int gas, int family, int row);

// Water-vapour continuum, (g/cm2)^-1, entry k = 1..15 at 2350 + 50 (k - 1) cm-1.
float h2o_continuum(int k);

// Ozone absorption per cm-atm, entry k = 1..102: 1-53 at 13000 + 200 (k - 1)
// cm-1, 54-56 zero, 57-102 at 27500 + 500 (k - 57) cm-1.
float ozone_absorption(int k);

}  // namespace dov

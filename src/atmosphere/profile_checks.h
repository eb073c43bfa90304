// Checks that keep the altitude searches and the column integrals inside a
// profile. Each throws InputError naming the deck record and the level.
#pragma once

#include "atmosphere/atm_records.h"

namespace dov {

// Largest water-vapour (g/cm2) and ozone (cm-atm) columns of record 3, as
// user contents or as the columns of a user profile: far beyond any
// atmosphere on Earth (the wettest hold about 7 g/cm2, the largest ozone
// columns about 0.7 cm-atm); much larger amounts make the band-model
// transmittances underflow, and the report's fields cannot print them.
inline constexpr float max_uh2o = 20.0f;
inline constexpr float max_uo3 = 2.0f;

// A user profile (atmospheric model 7, the 34 level records of record 3):
// finite values, altitudes strictly increasing, pressures positive below
// level 34, not negative at 34 and strictly decreasing, temperatures positive,
// densities not negative, and columns (absorber_columns) of at most max_uh2o
// and max_uo3.
void validate_user_profile(const DoviAtm& atm);

// The target of a negative record-6 value `deck_value` (-100 or less means
// 99.99 km) must lie inside `atm`: not below level 1, below level 34, and not
// in a top layer whose upper level has zero pressure. Nothing is checked for
// a value of 0 or above (target at sea level, no search).
void validate_target_altitude(const DoviAtm& atm, float deck_value);

// A plane `plane_height` km above the target (level 1 of `atm`), placed at
// 1000 km when its absolute altitude is 100 km or more, must lie below level 34.
void validate_plane_altitude(const DoviAtm& atm, float plane_height);

}  // namespace dov

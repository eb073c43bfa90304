// Checks that keep the altitude searches and the column integrals inside a
// profile. Each throws InputError naming the deck record and the level.
#pragma once

#include "atmosphere/atm_records.h"

namespace dov {

// A user profile (atmospheric model 7, the 34 level records of record 3):
// finite values, altitudes strictly increasing, pressures positive below
// level 34, not negative at 34 and strictly decreasing, temperatures positive,
// densities not negative.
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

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

// Temperatures (K) a user profile may hold. The band model's temperature
// scalings of the gaseous absorption are exp(a (T - 250) + b (T - 250)^2),
// fitted over the temperatures of the atmosphere (the standard atmospheres
// hold 190 to 300 K; the summer polar mesopause falls to about 120 K, the
// hottest surface air reaches about 330 K); far outside, the quadratic term
// runs away (2500 K gives transmittances that are not a number).
inline constexpr float min_profile_temperature = 100.0f;
inline constexpr float max_profile_temperature = 400.0f;
// Highest pressure (mb) of a user profile: the highest surface pressures on
// Earth are about 1085 mb (1070 mb by the Dead Sea).
inline constexpr float max_profile_pressure = 1100.0f;

// A user profile (atmospheric model 7, the 34 level records of record 3):
// finite values, altitudes strictly increasing, pressures positive below
// level 34, not negative at 34, at most max_profile_pressure and strictly
// decreasing, temperatures within min_profile_temperature ..
// max_profile_temperature,
// densities not negative, and columns (absorber_columns) of at most max_uh2o
// and max_uo3.
void validate_user_profile(const DoviAtm& atm);
// The same checks of level k alone, against level k - 1 (for a reader that
// checks each level as it reads it); the columns are not checked.
void validate_user_profile_level(const DoviAtm& atm, int k);

// The top of the atmosphere of a profile not yet cut at a target (km): its
// highest level with a pressure above 0, level 34 or, below a zero-pressure
// level 34, level 33 (100 km for the built-in profiles).
float profile_top(const DoviAtm& atm);

// The target of a negative record-6 value `deck_value`, -deck_value km, must
// lie inside `atm`: not below level 1 and below the top (profile_top). A
// value of -100 or less, which puts the target at 99.99 km, thus passes only
// for a user profile whose top is above 100 km. Nothing is checked for a
// value of 0 or above (target at sea level, no search).
void validate_target_altitude(const DoviAtm& atm, float deck_value);

// Lowest plane above the target (km, 1 m). The plane's height is the
// difference of two 32-bit altitudes, 7.6e-6 km apart at the highest target
// (99.99 km): a lower plane is lost in their rounding (a height of 0, a plane
// on the ground) or known to a few per cent only.
inline constexpr float min_plane_height = 0.001f;

// A plane `plane_height` km above the target (level 1 of `atm`) must be at
// least min_plane_height above it (a sensor on the ground is the record's 0),
// and must not lie
// above `top_km`, the top of the profile before the target cut; placed at
// 1000 km when its absolute altitude is 100 km or more, it must also lie
// below level 34.
void validate_plane_altitude(const DoviAtm& atm, float plane_height, float top_km);

}  // namespace dov

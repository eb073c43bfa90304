/*
 * Rejects profiles and altitudes that the later searches and column integrals could not work with,
 * by throwing an InputError that quotes the values found and, where one field is to blame, names
 * it. The level check runs from level 1 upwards, and the column limits are tested only once all
 * levels have passed. The target check needs the profile before it is cut at the target; the plane
 * check needs it after the cut, when level 1 is the target, with the earlier top passed in as
 * top_km. The functions keep no state and leave the profile unchanged.
 */
#include "atmosphere/profile_checks.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "atmosphere/altitude_cuts.h"
#include "util/input_error.h"

namespace dov {

namespace {

// The field stays empty when a message concerns all five values at once, as in the finiteness
// check.
[[noreturn]] void reject_level(int k, const std::string& what, const char* field = "") {
  throw InputError(
      "input error in record 3 (user profile) level " + std::to_string(k) + ": " + what, field);
}

// %g keeps six significant digits, so the float nearest 0.3 prints as 0.3 and not as 0.300000012.
std::string num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

}  // namespace

void validate_user_profile_level(const DoviAtm& atm, int k) {
  const float z = atm.altitude_km(k);
  const float p = atm.pressure_mb(k);
  const float t = atm.temperature_k(k);
  // This goes first because the comparisons below do not all catch such values: a NaN density
  // would pass the < 0 test at the end.
  if (!std::isfinite(z) || !std::isfinite(p) || !std::isfinite(t) ||
      !std::isfinite(atm.h2o_density(k)) || !std::isfinite(atm.o3_density(k))) {
    reject_level(k, "the five values must be finite numbers");
  }
  // Level 1 has nothing below it, so the comparison starts at 2 and level k - 1 must already be
  // filled in. Equal altitudes fail too.
  if (k > 1 && !(z > atm.altitude_km(k - 1))) {
    reject_level(k,
                 "altitude " + num(z) + " km is not above that of level " + std::to_string(k - 1) +
                     " (" + num(atm.altitude_km(k - 1)) + " km)",
                 "altitude_km");
  }
  if (k < n_levels && !(p > 0.0f)) {
    reject_level(k, "pressure " + num(p) + " mb is not positive", "pressure_mb");
  }
  // Only the last level may hold exactly 0 mb; profile_top relies on this when it falls back to
  // level 33.
  if (k == n_levels && p < 0.0f) {
    reject_level(k, "pressure " + num(p) + " mb is negative", "pressure_mb");
  }
  // A last level of 0 mb still passes here, since level 33 was held above 0.
  if (k > 1 && !(p < atm.pressure_mb(k - 1))) {
    reject_level(k,
                 "pressure " + num(p) + " mb is not below that of level " + std::to_string(k - 1) +
                     " (" + num(atm.pressure_mb(k - 1)) + " mb)",
                 "pressure_mb");
  }
  if (!(t >= min_profile_temperature && t <= max_profile_temperature)) {
    reject_level(k,
                 "temperature " + num(t) + " K must be between " + num(min_profile_temperature) +
                     " and " + num(max_profile_temperature) +
                     " K, the temperatures of the Earth's atmosphere for which the gaseous "
                     "absorption holds",
                 "temperature_k");
  }
  // Pressures fall from level to level, so when the levels are checked in order only level 1 can
  // fail here.
  if (p > max_profile_pressure) {
    reject_level(k,
                 "pressure " + num(p) + " mb is above " + num(max_profile_pressure) +
                     " mb, more than the air weighs at any ground on Earth (about 1085 mb at "
                     "most); the record gives mb (1013 for 1 atm)",
                 "pressure_mb");
  }
  // The message prints both densities, but only one field can be named: water vapour if both are
  // negative.
  if (atm.h2o_density(k) < 0.0f || atm.o3_density(k) < 0.0f) {
    reject_level(k,
                 "the water-vapour and ozone densities must not be negative, found " +
                     num(atm.h2o_density(k)) + " and " + num(atm.o3_density(k)) + " g/m3",
                 atm.h2o_density(k) < 0.0f ? "h2o_density" : "o3_density");
  }
}

void validate_user_profile(const DoviAtm& atm) {
  // The levels come first so that absorber_columns works on finite values at rising altitudes.
  for (int k = 1; k <= n_levels; ++k) validate_user_profile_level(atm, k);
  // The same bounds as the user contents of record 3.
  const AbsorberColumns c = absorber_columns(atm);
  auto check_column = [](float v, float limit, const char* what, const char* unit) {
    // A NaN column is not <= limit and is refused as well. An ozone column of 2.5 against the
    // limit of 2 throws, while exactly 2 passes.
    if (v <= limit) return;
    throw InputError("input error in record 3 (user profile): its " + std::string(what) +
                         " column is " + num(v) + " " + unit + ", above " + num(limit) + " " +
                         unit + ", far beyond any atmosphere on Earth",
                     std::string(what) == "ozone" ? "o3_density" : "h2o_density");
  };
  check_column(c.uh2o, max_uh2o, "water-vapour", "g/cm2");
  check_column(c.uo3, max_uo3, "ozone", "cm-atm");
}

float profile_top(const DoviAtm& atm) {
  return atm.pressure_mb(n_levels) > 0.0f ? atm.altitude_km(n_levels)
                                          : atm.altitude_km(n_levels - 1);
}

void validate_target_altitude(const DoviAtm& atm, float deck_value) {
  if (!(deck_value < 0.0f)) return;
  // The deck's altitude, before the cut puts a value of -100 or less at 99.99 km.
  const float a = -deck_value;
  const std::string head =
      "input error in record 6 (target altitude): the target at " + num(a) + " km ";
  if (a < atm.altitude_km(1)) {
    throw InputError(
        head + "lies below level 1 of the profile (" + num(atm.altitude_km(1)) + " km)",
        "target_altitude");
  }
  const float top = profile_top(atm);
  // Level 1 itself is a valid target, the top is not: a record value of -100 gives a = 100, which
  // fails against a top of 100 km.
  if (!(a < top)) {
    throw InputError(head + "is not below the top of the profile (" + num(top) +
                         " km); the record gives minus the altitude in km (-0.3 for 300 m)",
                     "target_altitude");
  }
}

void validate_plane_altitude(const DoviAtm& atm, float plane_height, float top_km) {
  if (!(plane_height >= min_plane_height)) {
    throw InputError("input error in record 7 (sensor altitude): the plane at " +
                         num(plane_height) + " km above the target is below the lowest plane, " +
                         num(min_plane_height) +
                         " km (1 m) above it; a sensor on the ground is 0 or above",
                     "sensor_altitude");
  }
  const float absolute = plane_height + atm.altitude_km(1);
  // A plane 2 km above a target at 0.5 km is at 2.5 km. The limit is top_km and not level 34,
  // which may be a sentinel at 99999 km.
  if (absolute > top_km) {
    throw InputError("input error in record 7 (sensor altitude): the plane at " +
                         num(plane_height) + " km above the target (" + num(atm.altitude_km(1)) +
                         " km) is at " + num(absolute) +
                         " km above sea level, above the top of the profile (" + num(top_km) +
                         " km); a sensor above the atmosphere is a satellite (-100 or below)",
                     "sensor_altitude");
  }
  float a = absolute;
  // The test below uses the altitude moved to 1000 km. With level 34 at 99999 km a plane at 100 km
  // passes; with level 34 at 120 km a plane at 110 km counts as 1000 and is refused.
  if (a >= 100.0f) a = 1000.0f;
  if (!(a < atm.altitude_km(n_levels))) {
    throw InputError("input error in record 7 (sensor altitude): the plane at " + num(a) +
                         " km above sea level (1000 km stands for 100 km or more) is not below "
                         "level 34 of the profile (" +
                         num(atm.altitude_km(n_levels)) + " km)",
                     "sensor_altitude");
  }
}

}  // namespace dov

/*
 * Rejects profiles and altitudes that the altitude cuts and column sums cannot handle, throwing
 * InputError with the record, the offending value and the bound it breaks. The profile is checked
 * level by level before its columns are integrated; the altitude checks compare against the levels
 * of the profile they are given.
 */
#include "atmosphere/profile_checks.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "atmosphere/altitude_cuts.h"
#include "util/deck_tokenizer.h"

namespace dov {

namespace {

[[noreturn]] void reject_level(int k, const std::string& what) {
  throw InputError("input error in record 3 (user profile) level " + std::to_string(k) + ": " +
                   what);
}

std::string num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

}  // namespace

void validate_user_profile(const DoviAtm& atm) {
  for (int k = 1; k <= n_levels; ++k) {
    const float z = atm.altitude_km(k);
    const float p = atm.pressure_mb(k);
    const float t = atm.temperature_k(k);
    // Finiteness comes first because a NaN density would pass the negative test further down.
    if (!std::isfinite(z) || !std::isfinite(p) || !std::isfinite(t) ||
        !std::isfinite(atm.h2o_density(k)) || !std::isfinite(atm.o3_density(k))) {
      reject_level(k, "the five values must be finite numbers");
    }
    if (k > 1 && !(z > atm.altitude_km(k - 1))) {
      reject_level(k, "altitude " + num(z) + " km is not above that of level " +
                          std::to_string(k - 1) + " (" + num(atm.altitude_km(k - 1)) + " km)");
    }
    // Level 34 may have zero pressure as the sentinel; the levels below need a positive one for
    // the log-linear interpolation and as a divisor in the mixing ratios.
    if (k < n_levels && !(p > 0.0f)) {
      reject_level(k, "pressure " + num(p) + " mb is not positive");
    }
    if (k == n_levels && p < 0.0f) {
      reject_level(k, "pressure " + num(p) + " mb is negative");
    }
    // Pressure must fall strictly, so that every layer has a positive pressure weight.
    if (k > 1 && !(p < atm.pressure_mb(k - 1))) {
      reject_level(k, "pressure " + num(p) + " mb is not below that of level " +
                          std::to_string(k - 1) + " (" + num(atm.pressure_mb(k - 1)) + " mb)");
    }
    if (!(t > 0.0f)) {
      reject_level(k, "temperature " + num(t) + " K is not positive");
    }
    if (atm.h2o_density(k) < 0.0f || atm.o3_density(k) < 0.0f) {
      reject_level(k, "the water-vapour and ozone densities must not be negative, found " +
                          num(atm.h2o_density(k)) + " and " + num(atm.o3_density(k)) + " g/m3");
    }
  }
  // The same bounds as the user contents of record 3.
  const AbsorberColumns c = absorber_columns(atm);
  auto check_column = [](float v, float limit, const char* what, const char* unit) {
    // A column equal to the limit passes; a NaN fails the comparison and is reported.
    if (v <= limit) return;
    throw InputError("input error in record 3 (user profile): its " + std::string(what) +
                     " column is " + num(v) + " " + unit + ", above " + num(limit) + " " + unit +
                     ", far beyond any atmosphere on Earth");
  };
  check_column(c.uh2o, max_uh2o, "water-vapour", "g/cm2");
  check_column(c.uo3, max_uo3, "ozone", "cm-atm");
}

void validate_target_altitude(const DoviAtm& atm, float deck_value) {
  // Zero and positive values do not give an altitude, so there is nothing to compare.
  if (!(deck_value < 0.0f)) return;
  // A value of -2.5 means 2.5 km, and -250 means 99.99 km, the same mapping as in pressure.
  const float a = deck_value <= -100.0f ? 99.99f : -deck_value;
  const std::string head =
      "input error in record 6 (target altitude): the target at " + num(a) + " km ";
  if (a < atm.altitude_km(1)) {
    throw InputError(head + "lies below level 1 of the profile (" + num(atm.altitude_km(1)) +
                     " km)");
  }
  if (!(a < atm.altitude_km(n_levels))) {
    throw InputError(head + "is not below level 34 of the profile (" +
                     num(atm.altitude_km(n_levels)) + " km)");
  }
  // A target exactly at level 33 is refused too when level 34 has zero pressure, whose logarithm
  // does not exist.
  if (!(a < atm.altitude_km(n_levels - 1)) && !(atm.pressure_mb(n_levels) > 0.0f)) {
    throw InputError(head + "is not below level 33 of the profile (" +
                     num(atm.altitude_km(n_levels - 1)) +
                     " km): above it the pressure falls to 0 at level 34");
  }
}

void validate_plane_altitude(const DoviAtm& atm, float plane_height) {
  // The height counts from level 1: 3 km over a level 1 at 1.5 km gives 4.5 km, while 99 km gives
  // 100.5 and so becomes 1000.
  float a = plane_height + atm.altitude_km(1);
  if (a >= 100.0f) a = 1000.0f;
  if (!(a < atm.altitude_km(n_levels))) {
    throw InputError("input error in record 7 (sensor altitude): the plane at " + num(a) +
                     " km above sea level (1000 km stands for 100 km or more) is not below "
                     "level 34 of the profile (" +
                     num(atm.altitude_km(n_levels)) + " km)");
  }
}

}  // namespace dov

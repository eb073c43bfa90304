#include "atmosphere/altitude_cuts.h"

#include <cmath>

#include "util/offset_array.h"

namespace dov {

namespace {

struct Level {
  float z, p, t, h, o;
};

Level level(const DoviAtm& atm, int k) {
  return {atm.altitude_km(k), atm.pressure_mb(k), atm.temperature_k(k), atm.h2o_density(k),
          atm.o3_density(k)};
}

void set_level(DoviAtm& atm, int k, const Level& v) {
  atm.altitude_km(k) = v.z;
  atm.pressure_mb(k) = v.p;
  atm.temperature_k(k) = v.t;
  atm.h2o_density(k) = v.h;
  atm.o3_density(k) = v.o;
}

// The smallest level whose altitude is above `a`: the layer j-1..j brackets it.
// Kept within 2..34 so that an altitude outside the profile, which the callers
// reject beforehand, cannot index outside it.
int bracket_level(const DoviAtm& atm, float a) {
  int j = 1;
  while (j < n_levels && !(atm.altitude_km(j) > a)) ++j;
  return j < 2 ? 2 : j;
}

// The profile at altitude `a` inside layer j-1..j: pressure log-linear in
// altitude, the other fields linear.
Level level_at(const DoviAtm& atm, int j, float a) {
  const Level lo = level(atm, j - 1);
  const Level hi = level(atm, j);
  const float dz = hi.z - lo.z;
  Level v;
  v.z = a;
  if (hi.p > 0.0f) {
    const float scale = dz / std::log(hi.p / lo.p);
    const float b = hi.z - std::log(hi.p) * scale;
    v.p = std::exp((a - b) / scale);
  } else {
    v.p = 0.0f;  // below a zero-pressure top: no log-linear pressure
  }
  v.t = lo.t + (hi.t - lo.t) / dz * (a - lo.z);
  v.h = lo.h + (hi.h - lo.h) / dz * (a - lo.z);
  v.o = lo.o + (hi.o - lo.o) / dz * (a - lo.z);
  return v;
}

}  // namespace

AbsorberColumns absorber_columns(const DoviAtm& atm) {
  constexpr int top = n_levels - 1;  // the sentinel carries no absorber
  OffsetArray<float, 1, top> mix_h2o;
  OffsetArray<float, 1, top> mix_o3;
  for (int k = 1; k <= top; ++k) {
    const float air =
        (atm.pressure_mb(k) * 353.20566f) / (atm.temperature_k(k) * 1013.25f) * 1000.0f;  // g/m3
    mix_h2o(k) = atm.h2o_density(k) / air;
    mix_o3(k) = atm.o3_density(k) / air;
  }
  const float p1 = atm.pressure_mb(1);
  float sum_h2o = 0.0f;
  float sum_o3 = 0.0f;
  for (int k = 2; k <= top; ++k) {
    const float w = (atm.pressure_mb(k - 1) - atm.pressure_mb(k)) / p1;
    sum_h2o += (mix_h2o(k) + mix_h2o(k - 1)) * 0.5f * w;
    sum_o3 += (mix_o3(k) + mix_o3(k - 1)) * 0.5f * w;
  }
  // mb x 100 / 98.1 gives g/cm2; ozone at 2.1428573 g/L gives cm-atm.
  AbsorberColumns c;
  c.uh2o = sum_h2o * p1 * 100.0f / 98.1f;
  c.uo3 = p1 * sum_o3 * 100.0f / 98.1f * 1000.0f / 2.1428573f;
  return c;
}

TargetCut pressure(DoviAtm& atm, float deck_value) {
  const float a = deck_value <= -100.0f ? 99.99f : -deck_value;
  const DoviAtm old = atm;
  const int j = bracket_level(old, a);

  set_level(atm, 1, level_at(old, j, a));

  // Levels j..33 move down to 2..last; the sentinel stays.
  const int last = 35 - j;
  for (int i = 2; i <= last; ++i) set_level(atm, i, level(old, j + i - 2));

  // The freed levels, linear in the level index between `last` and 34.
  const Level lo = level(atm, last);
  const Level top = level(atm, n_levels);
  for (int i = last + 1; i <= n_levels - 1; ++i) {
    const float num = static_cast<float>(i - last);
    const float den = static_cast<float>(n_levels - last);
    set_level(atm, i,
              {lo.z + (top.z - lo.z) * num / den, lo.p + (top.p - lo.p) * num / den,
               lo.t + (top.t - lo.t) * num / den, lo.h + (top.h - lo.h) * num / den,
               lo.o + (top.o - lo.o) * num / den});
  }

  TargetCut cut;
  cut.target_altitude = a;
  cut.above = absorber_columns(atm);
  return cut;
}

PlaneCut presplane(const DoviAtm& atm, DoviPlanesim& planesim, float plane_height) {
  float a = plane_height + atm.altitude_km(1);
  if (a >= 100.0f) a = 1000.0f;
  const int j = bracket_level(atm, a);

  const Level plane = level_at(atm, j, a);
  for (int k = 1; k <= j - 1; ++k) set_level(planesim, k, level(atm, k));
  for (int k = j; k <= n_levels; ++k) set_level(planesim, k, plane);

  // Rayleigh optical depth, proportional to the integral of p / T over altitude.
  float r_full = 0.0f;
  float r_plane = 0.0f;
  for (int k = 1; k <= n_levels - 1; ++k) {
    r_full += (atm.pressure_mb(k + 1) / atm.temperature_k(k + 1) +
               atm.pressure_mb(k) / atm.temperature_k(k)) *
              (atm.altitude_km(k + 1) - atm.altitude_km(k));
    r_plane += (planesim.pressure_mb(k + 1) / planesim.temperature_k(k + 1) +
                planesim.pressure_mb(k) / planesim.temperature_k(k)) *
               (planesim.altitude_km(k + 1) - planesim.altitude_km(k));
  }

  PlaneCut cut;
  cut.plane_altitude = a;
  cut.ray_fraction = r_plane / r_full;
  cut.below = absorber_columns(planesim);
  return cut;
}

}  // namespace dov

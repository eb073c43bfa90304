// The steps of the gaseous absorption that the direct form (abstra) and the
// per-run form (GasAbsorption) share: mixing ratios, column units, scale
// factors, path amounts, the special wavenumber ranges, the band model of the
// three paths and the outputs. Gases are numbered here in the band-model order
// 1 water vapour, 2 carbon dioxide, 3 oxygen, 4 ozone, 5 nitrous oxide,
// 6 methane, 7 carbon monoxide. All arithmetic in 32-bit floats.
#pragma once

#include <algorithm>
#include <cmath>

#include "atmosphere/abstra.h"
#include "atmosphere/atm_records.h"
#include "atmosphere/gas_tables.h"
#include "util/offset_array.h"

namespace dov {

inline constexpr int n_band_gases = 7;

namespace gas_model {

inline constexpr int h2o = 1, co2 = 2, o2 = 3, o3 = 4, n2o = 5, ch4 = 6, co = 7;

// Output slot of each band-model gas.
inline constexpr Gas output_gas[n_band_gases + 1] = {
    Gas::water_vapour, Gas::water_vapour,  Gas::carbon_dioxide, Gas::oxygen,
    Gas::ozone,        Gas::nitrous_oxide, Gas::methane,        Gas::carbon_monoxide,
};

// Mass mixing ratios (g/g) of the well-mixed gases: volume mixing ratio times
// molar mass over 28.964 g/mol.
inline constexpr float well_mixed_ratio(int g) {
  switch (g) {
    case co2:
      return 0.00050131197f;
    case o2:
      return 0.23142661f;
    case n2o:
      return 4.709294E-07f;
    case ch4:
      return 9.5014514E-07f;
    case co:
      return 9.667174E-10f;
    default:
      return 0.0f;
  }
}

// Air density at level k, g/m3.
inline float air_density(const DoviAtm& atm, int k) {
  return ((353.20566f * atm.pressure_mb(k)) / (1013.25f * atm.temperature_k(k))) * 1000.0f;
}

// Mixing ratio (g/g) of gas g at level k.
inline float mixing_ratio(const DoviAtm& atm, int g, int k) {
  if (g == h2o) return atm.h2o_density(k) / air_density(atm, k);
  if (g == o3) return atm.o3_density(k) / air_density(atm, k);
  return well_mixed_ratio(g);
}

// Column amounts of one gas over one profile: W (g/cm2; ozone cm-atm), U
// (g/cm2, strength-scaled), UP (g/cm2 atm, width- and pressure-scaled).
struct Amounts {
  float w = 0.0f;
  float u = 0.0f;
  float up = 0.0f;
};

// Pressure-weighted sums (mb) to columns: x p(1) x 100 / 98.1 gives g/cm2;
// ozone W at 2.1428573 g/L gives cm-atm.
inline void to_columns(Amounts& x, float p1, int g) {
  x.w = x.w * p1 * 100.0f / 98.1f;
  x.u = x.u * p1 * 100.0f / 98.1f;
  x.up = x.up * p1 * 100.0f / 98.1f;
  if (g == o3) x.w = x.w * 1000.0f / 2.1428573f;
}

// Any sensor but ground level (0) and satellite (4) is carried by a plane.
inline bool is_plane(int sensor_code) { return sensor_code != 0 && sensor_code != 4; }

// Scale factors of the amounts, per band-model gas, over the whole profile
// and over the path below a plane.
struct ScaleFactors {
  OffsetArray<float, 1, n_band_gases> atm;
  OffsetArray<float, 1, n_band_gases> plane;
};

// 1 by default. atm_model 8: water vapour uh2o / 1.424, ozone uo3 / 0.344.
// sensor_code 8: below the plane plane_uh2o / plane_ref_uh2o and plane_uo3 /
// plane_ref_uo3; a reference of 0 (no such absorber in the plane profile,
// whose amounts are then 0 whatever the factor) keeps the factor 1.
inline ScaleFactors scale_factors(int atm_model, float uh2o, float uo3, int sensor_code,
                                  float plane_uh2o, float plane_uo3, float plane_ref_uh2o,
                                  float plane_ref_uo3) {
  ScaleFactors s;
  s.atm.fill(1.0f);
  s.plane.fill(1.0f);
  if (atm_model == 8) {
    s.atm(h2o) = uh2o / ref_uh2o_us62;
    s.atm(o3) = uo3 / ref_uo3_us62;
  }
  if (sensor_code == 8) {
    if (plane_ref_uh2o != 0.0f) s.plane(h2o) = plane_uh2o / plane_ref_uh2o;
    if (plane_ref_uo3 != 0.0f) s.plane(o3) = plane_uo3 / plane_ref_uo3;
  }
  return s;
}

// Amounts along the sun path (whole profile over mu_s), the view path (the
// view-side amounts over mu_v) and the two together.
struct PathAmounts {
  float u_d, up_d, w_d;
  float u_v, up_v, w_v;
  float u_t, up_t, w_t;
};

inline PathAmounts path_amounts(const Amounts& sun, const Amounts& view, float mu_s, float mu_v) {
  PathAmounts p;
  p.u_d = sun.u / mu_s;
  p.up_d = sun.up / mu_s;
  p.w_d = sun.w / mu_s;
  p.u_v = view.u / mu_v;
  p.up_v = view.up / mu_v;
  p.w_v = view.w / mu_v;
  p.u_t = p.u_d + p.u_v;
  p.up_t = p.up_d + p.up_v;
  p.w_t = p.w_d + p.w_v;
  return p;
}

// What a gas does at interval iv besides (or instead of) the band model.
enum class Special {
  none,            // band model only
  unity,           // transmittances 1, no band model
  unity_and_stop,  // transmittances 1 for this and every later gas
  ozone_table,     // ozone visible / ultraviolet table, no band model
  h2o_continuum,   // band model times the continuum factors
};

inline Special special_range(int g, int iv) {
  if (g == co2 && iv > 9620) return Special::unity;
  if (g == o2 && iv > 15920) return Special::unity;
  if (g == h2o && iv >= 2350 && iv <= 3000) return Special::h2o_continuum;
  if (g == o3) {
    if (iv > 3020 && iv <= 12999) return Special::unity;
    if ((iv >= 13000 && iv <= 23400) || iv >= 27500) return Special::ozone_table;
    if (iv > 23400 && iv < 27500) return Special::unity_and_stop;
  }
  return Special::none;
}

// Ozone by its table: the optical depth k W of each path, clamped at 86.
inline PathTransmittances ozone_table_transmittances(float k, const PathAmounts& p) {
  PathTransmittances t;
  t.down = std::exp(-std::min(k * p.w_d, 86.0f));
  t.up = std::exp(-std::min(k * p.w_v, 86.0f));
  t.total = std::exp(-std::min(k * p.w_t, 86.0f));
  return t;
}

// Band model of the three paths: Goody for water vapour, Malkmus otherwise.
inline PathTransmittances band_transmittances(int g, const BandCoefficients& c,
                                              const PathAmounts& p) {
  PathTransmittances t;
  if (g == h2o) {
    t.down = goody(c, p.u_d, p.up_d);
    t.up = goody(c, p.u_v, p.up_v);
    t.total = goody(c, p.u_t, p.up_t);
  } else {
    t.down = malkmus(c, p.u_d, p.up_d);
    t.up = malkmus(c, p.u_v, p.up_v);
    t.total = malkmus(c, p.u_t, p.up_t);
  }
  return t;
}

using Transmittances = OffsetArray<PathTransmittances, 1, n_band_gases>;  // band-model order

// The outputs in their gas order: water vapour times the continuum factors,
// 0 when 1e-10 or less; at ground level upward 1 and total = downward.
inline GasTransmittances outputs(const Transmittances& t, float cont_d, float cont_v, float cont_t,
                                 int sensor_code) {
  GasTransmittances r;
  for (int g = 1; g <= n_band_gases; ++g) r[output_gas[g]] = t(g);
  PathTransmittances& wv = r[Gas::water_vapour];
  wv.down = wv.down * cont_d;
  wv.up = wv.up * cont_v;
  wv.total = wv.total * cont_t;
  if (wv.down <= 1.0E-10f) wv.down = 0.0f;
  if (wv.up <= 1.0E-10f) wv.up = 0.0f;
  if (wv.total <= 1.0E-10f) wv.total = 0.0f;
  if (sensor_code == 0) {
    for (PathTransmittances& x : r.gas) {
      x.up = 1.0f;
      x.total = x.down;
    }
  }
  return r;
}

}  // namespace gas_model
}  // namespace dov

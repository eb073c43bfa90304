#include "surface/ocean_water.h"

#include <algorithm>
#include <cmath>

#include "dov_data/water/morel.h"
#include "dov_data/water/water_index.h"
#include "util/offset_array.h"

namespace dov {

namespace {

// Pure water, rows 1..62 of (wavelength um, n, k), wavelengths ascending.
constexpr int index_rows = 62;
static_assert(data::water_water_index_rows == index_rows &&
              data::water_water_index_count == 3 * index_rows);

struct WaterIndexTable {
  OffsetArray<float, 1, index_rows> wl, nr, ni;
};

const WaterIndexTable& water_index_table() {
  static const WaterIndexTable table = [] {
    WaterIndexTable t;
    for (int i = 1; i <= index_rows; ++i) {
      t.wl(i) = data::water_water_index[3 * (i - 1)];
      t.nr(i) = data::water_water_index[3 * (i - 1) + 1];
      t.ni(i) = data::water_water_index[3 * (i - 1) + 2];
    }
    return t;
  }();
  return table;
}

// Case 1 waters, rows 0..60 at 0.400 + 0.005 row um: pure-water diffuse
// attenuation Kw (1/m) and scattering bw (1/m), and the pigment terms of
// Kd = Kw + chi C^e.
constexpr int morel_last_row = 60;
constexpr int morel_columns = 5;  // wavelength, Kw, bw, chi, e
static_assert(data::water_morel_rows == morel_last_row + 1 &&
              data::water_morel_count == morel_columns * (morel_last_row + 1));

struct MorelTable {
  OffsetArray<float, 0, morel_last_row> kw, bw, chi, e;
};

const MorelTable& morel_table() {
  static const MorelTable table = [] {
    MorelTable t;
    for (int row = 0; row <= morel_last_row; ++row) {
      const float* r = &data::water_morel[morel_columns * row];
      t.kw(row) = r[1];
      t.bw(row) = r[2];
      t.chi(row) = r[3];
      t.e(row) = r[4];
    }
    return t;
  }();
  return table;
}

// Effective reflectance of whitecaps, entry n at 0.1 + 0.1 n um (0.2..4.0).
constexpr int foam_entries = 39;
constexpr float foam_values[foam_entries] = {
    0.22f,  0.22f,  0.22f,  0.22f, 0.22f, 0.22f,  0.215f, 0.21f, 0.2f,   0.19f,
    0.175f, 0.155f, 0.13f,  0.08f, 0.1f,  0.105f, 0.1f,   0.08f, 0.045f, 0.055f,
    0.065f, 0.06f,  0.055f, 0.04f, 0.0f,  0.0f,   0.0f,   0.0f,  0.0f,   0.0f,
    0.0f,   0.0f,   0.0f,   0.0f,  0.0f,  0.0f,   0.0f,   0.0f,  0.0f};

const OffsetArray<float, 1, foam_entries>& foam_table() {
  static const OffsetArray<float, 1, foam_entries> table = [] {
    OffsetArray<float, 1, foam_entries> t;
    for (int n = 1; n <= foam_entries; ++n) t(n) = foam_values[n - 1];
    return t;
  }();
  return table;
}

// The fixed-point iteration for R converges in a few passes for any physical
// water; the bound only ends it for inputs that never converge (a negative
// pigment concentration makes bb and Kd NaN).
constexpr int max_reflectance_passes = 100;

}  // namespace

WaterIndex indwat(float wavelength, float salinity) {
  const WaterIndexTable& t = water_index_table();
  int i = index_rows;
  for (int m = 2; m <= index_rows; ++m) {
    if (wavelength < t.wl(m)) {
      i = m;
      break;
    }
  }
  const float f = (wavelength - t.wl(i - 1)) / (t.wl(i) - t.wl(i - 1));
  WaterIndex w;
  w.n = t.nr(i - 1) + f * (t.nr(i) - t.nr(i - 1)) + 0.006f * salinity / 34.3f;
  // The salinity does not change the absorption.
  w.k = t.ni(i - 1) + f * (t.ni(i) - t.ni(i - 1));
  return w;
}

float morcasiwat(float wavelength, float pigment) {
  if (wavelength < 0.4f || wavelength > 0.7f) return 0.0f;
  const MorelTable& t = morel_table();
  // The nearest 5 nm row, halves rounded away from zero.
  const int row = static_cast<int>(std::round((wavelength - 0.4f) / 0.005f));

  // Backscattering bb: half the pure-water scattering plus that of the
  // particles (Morel's case 1 relation); diffuse attenuation Kd.
  float bb, kd;
  if (std::fabs(pigment) >= 0.0001f) {
    bb = 0.5f * t.bw(row) +
         (0.002f + 0.02f * (0.5f - 0.25f * std::log10(pigment)) * 0.55f / wavelength) * 0.30f *
             std::pow(pigment, 0.62f);
    kd = t.kw(row) + t.chi(row) * std::pow(pigment, t.e(row));
  } else {
    bb = 0.5f * t.bw(row);
    kd = t.kw(row);
  }

  // R = 0.33 bb / a with the absorption a = u Kd, where u = 0.90 (1 - R) /
  // (1 + 2.25 R) depends on R itself: a fixed-point iteration from u = 0.75.
  float r1 = 0.33f * bb / 0.75f / kd;
  float r2 = r1;
  for (int pass = 1; pass <= max_reflectance_passes; ++pass) {
    r2 = 0.33f * bb / (0.90f * (1.0f - r1) / (1.0f + 2.25f * r1)) / kd;
    if (std::fabs((r2 - r1) / r2) < 0.0001f) break;
    r1 = r2;
  }
  return r2;
}

float foam_fraction(float wind_speed) { return 2.95e-6f * std::pow(wind_speed, 3.52f); }

float foam_reflectance(float wavelength) {
  const OffsetArray<float, 1, foam_entries>& entry = foam_table();
  // Linear between entries i + 1 (at 0.2 + 0.1 i um) and i + 2 (at 0.3 +
  // 0.1 i um), which bracket the wavelength. Taken at wavelength - (0.1 i +
  // 0.5) instead, the line would be followed 0.2 to 0.3 um beyond the
  // entries, giving values outside the table's range (negative between 2.5
  // and 2.6 um). At exactly 4.0 um (the last 2.5 nm step) the quotient
  // reaches 38 and entry i + 2 = 40 would lie past the end of the table, so
  // i is clamped to 0..37: the last step reads entries 38 and 39, as the
  // steps just below it do (both 0, as is every entry from 2.6 um on).
  const int i = std::clamp(static_cast<int>((wavelength - 0.2f) / 0.1f), 0, foam_entries - 2);
  return entry(i + 2) + ((0.1f * static_cast<float>(i) + 0.3f - wavelength) / 0.1f) *
                            (entry(i + 1) - entry(i + 2));
}

}  // namespace dov

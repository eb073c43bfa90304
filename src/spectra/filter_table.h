// A sensor's compiled-in filter table and the copy of one band out of it.
//
// The table holds 1501 rows of (step, wavelength in um, one response per band
// in the sensor's band order), row after row, as the file data/filters/<sensor>.txt.
// A band column whose first value is negative marks a band without a
// measured response.
#pragma once

#include "spectra/band_catalogue.h"
#include "spectra/ffu.h"

namespace dov {

struct FilterTable {
  const float* values;
  int n_bands;

  constexpr int row_length() const { return 2 + n_bands; }
  // Response of band `index` (1-based) at step l (1-based).
  constexpr float at(int l, int index) const { return values[(l - 1) * row_length() + 1 + index]; }
};

// Compile-time check of the layout: every row starts with its step number and
// its grid wavelength.
constexpr bool filter_table_layout_ok(const FilterTable& t, int count) {
  if (count != n_steps * t.row_length()) return false;
  for (int l = 1; l <= n_steps; ++l) {
    const float* row = t.values + (l - 1) * t.row_length();
    const double wl = 0.25 + 0.0025 * (l - 1);
    if (row[0] != static_cast<float>(l)) return false;
    if (row[1] < wl - 1e-5 || row[1] > wl + 1e-5) return false;
  }
  return true;
}

// Copies band `index` of `sensor` from `table` into `ffu` with its bounds.
void copy_band(const FilterTable& table, Sensor sensor, int index, DoviFfu& ffu);

// The error of a band that has no measured response.
[[noreturn]] void no_measured_response(const BuiltinBand& band);

}  // namespace dov

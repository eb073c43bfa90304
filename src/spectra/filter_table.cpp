/*
 * Copies one band's column of a sensor table into the filter, with bounds from the catalogue; both
 * refusals come before the first write.
 */
#include "spectra/filter_table.h"

#include <string>

#include "util/input_error.h"

namespace dov {

void copy_band(const FilterTable& table, Sensor sensor, int index, DoviFfu& ffu) {
  const BuiltinBand& band = builtin_band(sensor, index);
  // The index test must come first: with index n_bands + 1, at(1, index) would read the second
  // row's step number.
  if (index > table.n_bands || table.at(1, index) < 0.0f) no_measured_response(band);
  for (int l = 1; l <= n_steps; ++l) ffu.filter(l) = table.at(l, index);
  ffu.wl_inf = band.wl_inf;
  ffu.wl_sup = band.wl_sup;
}

void no_measured_response(const BuiltinBand& band) {
  throw InputError("input error in record 8 (band code): band code " + std::to_string(band.code) +
                       " (\"" + std::string(band.name) +
                       "\"): no measured spectral response is available for this band",
                   "band_code");
}

}  // namespace dov

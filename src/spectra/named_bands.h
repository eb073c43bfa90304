// The bands selected by name on record 8 ("s2a_msi:b04", "l8_oli:b5"): the
// sensors flown today, whose tables data/filters/<sensor>.txt are made by
// tools/srf_convert.py from the published responses. They have no band code:
// every code keeps its meaning.
//
// Also the Gaussian band of a centre and a full width at half maximum, for the
// sensors that publish only these.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "spectra/ffu.h"
#include "spectra/filter_table.h"

namespace dov {

// The compiled tables (src/spectra/sensors/<sensor>.cpp).
const FilterTable& s2a_msi_table();
const FilterTable& s2b_msi_table();
const FilterTable& s2c_msi_table();
const FilterTable& l8_oli_table();
const FilterTable& l9_oli2_table();
const FilterTable& l7_etm_table();
const FilterTable& s3a_olci_table();
const FilterTable& s3b_olci_table();
const FilterTable& s3a_slstr_table();
const FilterTable& s3b_slstr_table();
const FilterTable& npp_viirs_table();
const FilterTable& j1_viirs_table();
const FilterTable& j2_viirs_table();
const FilterTable& terra_modis_table();
const FilterTable& aqua_modis_table();
const FilterTable& ps_0c_table();
const FilterTable& ps_0d05_table();
const FilterTable& ps_0d06_table();
const FilterTable& ps_0e_table();
const FilterTable& ps_0f_table();
const FilterTable& ps_22_table();
const FilterTable& ps_sd8_table();
const FilterTable& pace_oci_table();

struct NamedSensor {
  std::string_view id;     // "s2a_msi"
  std::string_view title;  // "Sentinel-2A MSI"
  int first_band;          // index of its first band in the band list
  int n_bands;
  const FilterTable& (*table)();
};

struct NamedBandEntry {
  std::string_view band;  // "b04"
  float wl_inf;           // bounds, um
  float wl_sup;
};

// One band: its sensor, its entry and its column (1-based) in the table.
struct NamedBand {
  const NamedSensor* sensor;
  const NamedBandEntry* entry;
  int column;

  std::string name() const;  // "s2a_msi:b04"
};

std::span<const NamedSensor> named_sensors_list();
// Every named band, sensor by sensor, in table order.
std::vector<NamedBand> named_bands();

// The band a name selects: the sensor and band as listed, without regard to
// case and to leading zeros of a band number ("S2A_MSI:B4" is s2a_msi:b04).
// Returns false if there is none.
bool find_named_band(std::string_view name, NamedBand& band);
// Up to `count` listed names closest to `name` (fewest edits), the closest
// first; only those within a few edits.
std::vector<std::string> close_band_names(std::string_view name, int count = 4);

// The filter and bounds of a named band into `ffu`.
void load_named_band(const NamedBand& band, DoviFfu& ffu);

// A Gaussian response of centre `centre` and full width at half maximum
// `fwhm` (um) into `ffu`: exp(-4 ln 2 (wl - centre)^2 / fwhm^2) at the grid
// steps, with the bounds one step outside the first and last step of at least
// 1e-3 (as the tables), held within the grid; 0 elsewhere.
void load_gaussian_band(float centre, float fwhm, DoviFfu& ffu);

// The fraction of a filter's weight that the band sums, which weigh the first
// and the last step by one half, leave out: (f(first) + f(last)) / 2 over the
// sum of f from first to last. 0 when both end steps are 0, and for a band of
// one step (halved whole, its mean values do not change).
double end_step_loss(const DoviFfu& ffu, int first_step, int last_step);

}  // namespace dov

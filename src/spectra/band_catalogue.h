// The built-in spectral bands: band codes 2..165 of 19 sensors, their names
// and bounds, the route from a band code to a sensor routine and band index,
// and the 17-character band names of the report.
#pragma once

#include <string_view>

#include "spectra/ffu.h"

namespace dov {

enum class Sensor {
  meteo,
  goes,
  avhrr,
  hrv,
  tm,
  mss,
  mas,
  modis,
  polder,
  seawifs,
  aatsr,
  meris,
  gli,
  ali,
  aster,
  etm,
  hypblue,
  vgt,
  viirs,
};

inline constexpr int first_builtin_code = 2;
inline constexpr int last_builtin_code = 165;

struct BuiltinBand {
  int code;
  std::string_view name;  // as printed, without the leading blanks and the padding
  float wl_inf;           // bounds, um
  float wl_sup;
};

// Sensor routine and 1-based band index that serve a built-in band code.
struct BandRoute {
  Sensor sensor;
  int index;
};

// Codes 2..165; any other code throws std::out_of_range.
BandRoute band_route(int band_code);
const BuiltinBand& builtin_band(int band_code);
// The band `index` (1-based) of `sensor`; an index the sensor does not have
// throws std::out_of_range.
const BuiltinBand& builtin_band(Sensor sensor, int index);
int band_count(Sensor sensor);
std::string_view sensor_name(Sensor sensor);

// Report name of a band code: 17 characters, one leading blank (two for codes
// 25 to 49), blank padded. Code -2 shares the entry of code 0 ("constant").
// Codes below -2, -1 and codes above 165 have no entry: std::out_of_range.
std::string_view nsat(int band_code);

// Filter and bounds of a built-in band (codes 2..165) into `ffu`, through the
// band's sensor routine. A band without a measured response throws InputError
// and leaves `ffu` unchanged; any other code throws std::out_of_range.
void load_band(int band_code, DoviFfu& ffu);

// Band bounds usable on the 1501-step grid: both within 0.25..4.0 um and
// wl_sup not below wl_inf; otherwise InputError naming `record` and the values,
// with the field `inf_name` or `sup_name` of the bound at fault.
void check_band_bounds(float wl_inf, float wl_sup, std::string_view record = "record 8 (band)",
                       const char* inf_name = "wl_inf", const char* sup_name = "wl_sup");

}  // namespace dov

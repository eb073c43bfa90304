// Meteosat filters (data/filters/meteo.txt).
#include "dov_data/filters/meteo.h"

#include "spectra/filter_table.h"
#include "spectra/sensors.h"

namespace dov {

namespace {
constexpr FilterTable table{data::filters_meteo, 1};
static_assert(filter_table_layout_ok(table, data::filters_meteo_count));
}  // namespace

// The single band needs no index from the caller, so the 1-based index 1 is fixed here.
void meteo(DoviFfu& ffu) { copy_band(table, Sensor::meteo, 1, ffu); }

}  // namespace dov

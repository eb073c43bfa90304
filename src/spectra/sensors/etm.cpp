// Landsat ETM+ filters (data/filters/etm.txt).
#include "dov_data/filters/etm.h"

#include "spectra/filter_table.h"
#include "spectra/sensors.h"

namespace dov {

namespace {
constexpr FilterTable table{data::filters_etm, 6};
// A wrong band count above changes the row length from 8 and stops the build here, before values
// can shift columns.
static_assert(filter_table_layout_ok(table, data::filters_etm_count));
}  // namespace

void etm(int index, DoviFfu& ffu) { copy_band(table, Sensor::etm, index, ffu); }

}  // namespace dov

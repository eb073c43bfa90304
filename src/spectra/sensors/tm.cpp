// Landsat TM filters (data/filters/tm.txt).
#include "dov_data/filters/tm.h"

#include "spectra/filter_table.h"
#include "spectra/sensors.h"

namespace dov {

namespace {
// Six bands make rows of 8 values, so consecutive steps of one band lie 8 elements apart.
constexpr FilterTable table{data::filters_tm, 6};
static_assert(filter_table_layout_ok(table, data::filters_tm_count));
}  // namespace

void tm(int index, DoviFfu& ffu) { copy_band(table, Sensor::tm, index, ffu); }

}  // namespace dov

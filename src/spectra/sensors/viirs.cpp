// VIIRS filters (data/filters/viirs.txt).
#include "dov_data/filters/viirs.h"

#include "spectra/filter_table.h"
#include "spectra/sensors.h"

namespace dov {

namespace {
constexpr FilterTable table{data::filters_viirs, 16};
// Sixteen bands need 1501 x 18 = 27018 values, and a regenerated data file of another shape will
// not compile.
static_assert(filter_table_layout_ok(table, data::filters_viirs_count));
}  // namespace

void viirs(int index, DoviFfu& ffu) { copy_band(table, Sensor::viirs, index, ffu); }

}  // namespace dov

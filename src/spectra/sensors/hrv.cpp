// SPOT HRV filters (data/filters/hrv.txt).
#include "dov_data/filters/hrv.h"

#include "spectra/filter_table.h"
#include "spectra/sensors.h"

namespace dov {

namespace {
// With 8 bands a row spans 10 values, so step 3 of band 2 is element 2 x 10 + 3 = 23.
constexpr FilterTable table{data::filters_hrv, 8};
static_assert(filter_table_layout_ok(table, data::filters_hrv_count));
}  // namespace

void hrv(int index, DoviFfu& ffu) { copy_band(table, Sensor::hrv, index, ffu); }

}  // namespace dov

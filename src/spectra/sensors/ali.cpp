// EO-1 ALI filters (data/filters/ali.txt).
#include "dov_data/filters/ali.h"

#include "spectra/filter_table.h"
#include "spectra/sensors.h"

namespace dov {

namespace {
constexpr FilterTable table{data::filters_ali, 9};
// Nine bands give rows of 11 values, so the build fails unless the array holds 1501 x 11 = 16511.
static_assert(filter_table_layout_ok(table, data::filters_ali_count));
}  // namespace

void ali(int index, DoviFfu& ffu) { copy_band(table, Sensor::ali, index, ffu); }

}  // namespace dov

// ASTER filters (data/filters/aster.txt).
#include "dov_data/filters/aster.h"

#include "spectra/filter_table.h"
#include "spectra/sensors.h"

namespace dov {

namespace {
// The count sets the row stride, here 12, and also the highest index that copy_band will read from
// the table.
constexpr FilterTable table{data::filters_aster, 10};
static_assert(filter_table_layout_ok(table, data::filters_aster_count));
}  // namespace

void aster(int index, DoviFfu& ffu) { copy_band(table, Sensor::aster, index, ffu); }

}  // namespace dov

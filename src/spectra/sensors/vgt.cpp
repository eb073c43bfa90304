// SPOT VEGETATION filters (data/filters/vgt.txt).
#include "dov_data/filters/vgt.h"

#include "spectra/filter_table.h"
#include "spectra/sensors.h"

namespace dov {

namespace {
constexpr FilterTable table{data::filters_vgt, 4};
static_assert(filter_table_layout_ok(table, data::filters_vgt_count));
}  // namespace

// The catalogue checks the index before the table is read, so an index below 1 never reaches the
// element arithmetic.
void vgt(int index, DoviFfu& ffu) { copy_band(table, Sensor::vgt, index, ffu); }

}  // namespace dov

// POLDER filters (data/filters/polder.txt).
#include "dov_data/filters/polder.h"

#include "spectra/filter_table.h"
#include "spectra/sensors.h"

namespace dov {

namespace {
// Band 8 is the last of the 10 values in a row, at element 9 counted from 0.
constexpr FilterTable table{data::filters_polder, 8};
static_assert(filter_table_layout_ok(table, data::filters_polder_count));
}  // namespace

void polder(int index, DoviFfu& ffu) { copy_band(table, Sensor::polder, index, ffu); }

}  // namespace dov

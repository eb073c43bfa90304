// Landsat MSS filters (data/filters/mss.txt).
#include "dov_data/filters/mss.h"

#include "spectra/filter_table.h"
#include "spectra/sensors.h"

namespace dov {

namespace {
constexpr FilterTable table{data::filters_mss, 4};
static_assert(filter_table_layout_ok(table, data::filters_mss_count));
}  // namespace

// The sensor constant selects the catalogue entry for bounds and errors, so it must name the same
// sensor as the table.
void mss(int index, DoviFfu& ffu) { copy_band(table, Sensor::mss, index, ffu); }

}  // namespace dov

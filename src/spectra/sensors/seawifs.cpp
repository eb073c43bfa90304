// SeaWiFS filters (data/filters/seawifs.txt).
#include "dov_data/filters/seawifs.h"

#include "spectra/filter_table.h"
#include "spectra/sensors.h"

namespace dov {

namespace {
constexpr FilterTable table{data::filters_seawifs, 8};
// Checking the step and wavelength of each row also catches rows that are out of order, which the
// count alone would miss.
static_assert(filter_table_layout_ok(table, data::filters_seawifs_count));
}  // namespace

void seawifs(int index, DoviFfu& ffu) { copy_band(table, Sensor::seawifs, index, ffu); }

}  // namespace dov

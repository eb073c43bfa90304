// MERIS filters (data/filters/meris.txt).
#include "dov_data/filters/meris.h"

#include "spectra/filter_table.h"
#include "spectra/sensors.h"

namespace dov {

namespace {
constexpr FilterTable table{data::filters_meris, 15};
// The expected size is 1501 rows of 17 values, 25517 in all, with each row's step and wavelength
// checked too.
static_assert(filter_table_layout_ok(table, data::filters_meris_count));
}  // namespace

void meris(int index, DoviFfu& ffu) { copy_band(table, Sensor::meris, index, ffu); }

}  // namespace dov

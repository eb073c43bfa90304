// MODIS filters (data/filters/modis.txt).
#include "dov_data/filters/modis.h"

#include "spectra/filter_table.h"
#include "spectra/sensors.h"

namespace dov {

namespace {
// An index that the catalogue accepts but that exceeds these 8 columns is reported by copy_band as
// having no measured response.
constexpr FilterTable table{data::filters_modis, 8};
static_assert(filter_table_layout_ok(table, data::filters_modis_count));
}  // namespace

void modis(int index, DoviFfu& ffu) { copy_band(table, Sensor::modis, index, ffu); }

}  // namespace dov

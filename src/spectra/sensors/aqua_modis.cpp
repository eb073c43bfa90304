// Aqua MODIS filters (data/filters/aqua_modis.txt), selected by name.
#include "dov_data/filters/aqua_modis.h"

#include "spectra/named_bands.h"

namespace dov {

namespace {
constexpr FilterTable table{data::filters_aqua_modis, 16};
static_assert(filter_table_layout_ok(table, data::filters_aqua_modis_count));
}  // namespace

const FilterTable& aqua_modis_table() { return table; }

}  // namespace dov

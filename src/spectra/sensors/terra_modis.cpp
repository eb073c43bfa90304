// Terra MODIS filters (data/filters/terra_modis.txt), selected by name.
#include "dov_data/filters/terra_modis.h"

#include "spectra/named_bands.h"

namespace dov {

namespace {
constexpr FilterTable table{data::filters_terra_modis, 16};
static_assert(filter_table_layout_ok(table, data::filters_terra_modis_count));
}  // namespace

const FilterTable& terra_modis_table() { return table; }

}  // namespace dov

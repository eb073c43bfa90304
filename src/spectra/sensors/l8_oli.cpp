// Landsat 8 OLI filters (data/filters/l8_oli.txt), selected by name.
#include "dov_data/filters/l8_oli.h"

#include "spectra/named_bands.h"

namespace dov {

namespace {
constexpr FilterTable table{data::filters_l8_oli, 9};
static_assert(filter_table_layout_ok(table, data::filters_l8_oli_count));
}  // namespace

const FilterTable& l8_oli_table() { return table; }

}  // namespace dov

// Landsat 9 OLI-2 filters (data/filters/l9_oli2.txt), selected by name.
#include "dov_data/filters/l9_oli2.h"

#include "spectra/named_bands.h"

namespace dov {

namespace {
constexpr FilterTable table{data::filters_l9_oli2, 9};
static_assert(filter_table_layout_ok(table, data::filters_l9_oli2_count));
}  // namespace

const FilterTable& l9_oli2_table() { return table; }

}  // namespace dov

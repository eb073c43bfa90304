// Landsat 7 ETM+ filters (data/filters/l7_etm.txt), selected by name.
#include "dov_data/filters/l7_etm.h"

#include "spectra/named_bands.h"

namespace dov {

namespace {
constexpr FilterTable table{data::filters_l7_etm, 7};
static_assert(filter_table_layout_ok(table, data::filters_l7_etm_count));
}  // namespace

const FilterTable& l7_etm_table() { return table; }

}  // namespace dov

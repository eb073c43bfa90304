// NOAA-20 (JPSS-1) VIIRS filters (data/filters/j1_viirs.txt), selected by name.
#include "dov_data/filters/j1_viirs.h"

#include "spectra/named_bands.h"

namespace dov {

namespace {
constexpr FilterTable table{data::filters_j1_viirs, 14};
static_assert(filter_table_layout_ok(table, data::filters_j1_viirs_count));
}  // namespace

const FilterTable& j1_viirs_table() { return table; }

}  // namespace dov

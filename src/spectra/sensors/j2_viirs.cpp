// NOAA-21 (JPSS-2) VIIRS filters (data/filters/j2_viirs.txt), selected by name.
#include "dov_data/filters/j2_viirs.h"

#include "spectra/named_bands.h"

namespace dov {

namespace {
constexpr FilterTable table{data::filters_j2_viirs, 14};
static_assert(filter_table_layout_ok(table, data::filters_j2_viirs_count));
}  // namespace

const FilterTable& j2_viirs_table() { return table; }

}  // namespace dov

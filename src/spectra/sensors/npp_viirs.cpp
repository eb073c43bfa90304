// Suomi-NPP VIIRS filters (data/filters/npp_viirs.txt), selected by name.
#include "dov_data/filters/npp_viirs.h"

#include "spectra/named_bands.h"

namespace dov {

namespace {
constexpr FilterTable table{data::filters_npp_viirs, 14};
static_assert(filter_table_layout_ok(table, data::filters_npp_viirs_count));
}  // namespace

const FilterTable& npp_viirs_table() { return table; }

}  // namespace dov

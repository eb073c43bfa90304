// Sentinel-3B SLSTR filters (data/filters/s3b_slstr.txt), selected by name.
#include "dov_data/filters/s3b_slstr.h"

#include "spectra/named_bands.h"

namespace dov {

namespace {
constexpr FilterTable table{data::filters_s3b_slstr, 6};
static_assert(filter_table_layout_ok(table, data::filters_s3b_slstr_count));
}  // namespace

const FilterTable& s3b_slstr_table() { return table; }

}  // namespace dov

// Sentinel-3A SLSTR filters (data/filters/s3a_slstr.txt), selected by name.
#include "dov_data/filters/s3a_slstr.h"

#include "spectra/named_bands.h"

namespace dov {

namespace {
constexpr FilterTable table{data::filters_s3a_slstr, 6};
static_assert(filter_table_layout_ok(table, data::filters_s3a_slstr_count));
}  // namespace

const FilterTable& s3a_slstr_table() { return table; }

}  // namespace dov

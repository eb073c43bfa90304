// Sentinel-3A OLCI filters (data/filters/s3a_olci.txt), selected by name.
#include "dov_data/filters/s3a_olci.h"

#include "spectra/named_bands.h"

namespace dov {

namespace {
constexpr FilterTable table{data::filters_s3a_olci, 21};
static_assert(filter_table_layout_ok(table, data::filters_s3a_olci_count));
}  // namespace

const FilterTable& s3a_olci_table() { return table; }

}  // namespace dov

// PACE OCI filters (data/filters/pace_oci.txt), selected by name.
#include "dov_data/filters/pace_oci.h"

#include "spectra/named_bands.h"

namespace dov {

namespace {
constexpr FilterTable table{data::filters_pace_oci, 291};
static_assert(filter_table_layout_ok(table, data::filters_pace_oci_count));
}  // namespace

const FilterTable& pace_oci_table() { return table; }

}  // namespace dov

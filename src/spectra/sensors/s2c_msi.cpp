// Sentinel-2C MSI filters (data/filters/s2c_msi.txt), selected by name.
#include "dov_data/filters/s2c_msi.h"

#include "spectra/named_bands.h"

namespace dov {

namespace {
constexpr FilterTable table{data::filters_s2c_msi, 13};
static_assert(filter_table_layout_ok(table, data::filters_s2c_msi_count));
}  // namespace

const FilterTable& s2c_msi_table() { return table; }

}  // namespace dov

// PlanetScope Dove-Classic (PS2, 0c) filters (data/filters/ps_0c.txt), selected by name.
#include "dov_data/filters/ps_0c.h"

#include "spectra/named_bands.h"

namespace dov {

namespace {
constexpr FilterTable table{data::filters_ps_0c, 4};
static_assert(filter_table_layout_ok(table, data::filters_ps_0c_count));
}  // namespace

const FilterTable& ps_0c_table() { return table; }

}  // namespace dov

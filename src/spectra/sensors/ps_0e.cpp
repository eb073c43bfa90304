// PlanetScope Dove-Classic (PS2, 0e) filters (data/filters/ps_0e.txt), selected by name.
#include "dov_data/filters/ps_0e.h"

#include "spectra/named_bands.h"

namespace dov {

namespace {
constexpr FilterTable table{data::filters_ps_0e, 4};
static_assert(filter_table_layout_ok(table, data::filters_ps_0e_count));
}  // namespace

const FilterTable& ps_0e_table() { return table; }

}  // namespace dov

// PlanetScope Dove-Classic (PS2, 0f) filters (data/filters/ps_0f.txt), selected by name.
#include "dov_data/filters/ps_0f.h"

#include "spectra/named_bands.h"

namespace dov {

namespace {
constexpr FilterTable table{data::filters_ps_0f, 4};
static_assert(filter_table_layout_ok(table, data::filters_ps_0f_count));
}  // namespace

const FilterTable& ps_0f_table() { return table; }

}  // namespace dov

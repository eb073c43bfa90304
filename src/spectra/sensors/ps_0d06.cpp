// PlanetScope Dove-Classic (PS2, 0d06) filters (data/filters/ps_0d06.txt), selected by name.
#include "dov_data/filters/ps_0d06.h"

#include "spectra/named_bands.h"

namespace dov {

namespace {
constexpr FilterTable table{data::filters_ps_0d06, 4};
static_assert(filter_table_layout_ok(table, data::filters_ps_0d06_count));
}  // namespace

const FilterTable& ps_0d06_table() { return table; }

}  // namespace dov

// PlanetScope Dove-Classic (PS2, 0d05) filters (data/filters/ps_0d05.txt), selected by name.
#include "dov_data/filters/ps_0d05.h"

#include "spectra/named_bands.h"

namespace dov {

namespace {
constexpr FilterTable table{data::filters_ps_0d05, 4};
static_assert(filter_table_layout_ok(table, data::filters_ps_0d05_count));
}  // namespace

const FilterTable& ps_0d05_table() { return table; }

}  // namespace dov

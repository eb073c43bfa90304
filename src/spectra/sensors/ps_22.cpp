// PlanetScope Dove-R (PS2.SD, 22xx) filters (data/filters/ps_22.txt), selected by name.
#include "dov_data/filters/ps_22.h"

#include "spectra/named_bands.h"

namespace dov {

namespace {
constexpr FilterTable table{data::filters_ps_22, 4};
static_assert(filter_table_layout_ok(table, data::filters_ps_22_count));
}  // namespace

const FilterTable& ps_22_table() { return table; }

}  // namespace dov

// PlanetScope SuperDove (PSB.SD, 8 bands) filters (data/filters/ps_sd8.txt), selected by name.
#include "dov_data/filters/ps_sd8.h"

#include "spectra/named_bands.h"

namespace dov {

namespace {
constexpr FilterTable table{data::filters_ps_sd8, 8};
static_assert(filter_table_layout_ok(table, data::filters_ps_sd8_count));
}  // namespace

const FilterTable& ps_sd8_table() { return table; }

}  // namespace dov

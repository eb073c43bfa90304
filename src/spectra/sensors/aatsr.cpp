// AATSR filters (data/filters/aatsr.txt).
#include "dov_data/filters/aatsr.h"

#include "spectra/filter_table.h"
#include "spectra/sensors.h"

namespace dov {

namespace {
// Four responses after step and wavelength make rows of 6 values, so step 2 of band 1 is element
// 8.
constexpr FilterTable table{data::filters_aatsr, 4};
static_assert(filter_table_layout_ok(table, data::filters_aatsr_count));
}  // namespace

void aatsr(int index, DoviFfu& ffu) { copy_band(table, Sensor::aatsr, index, ffu); }

}  // namespace dov

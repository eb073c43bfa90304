// AVHRR filters (data/filters/avhrr.txt).
#include "dov_data/filters/avhrr.h"

#include "spectra/filter_table.h"
#include "spectra/sensors.h"

namespace dov {

namespace {
// Index 13, which is code 50, reads element 14 of a row, behind step, wavelength and the twelve
// earlier responses.
constexpr FilterTable table{data::filters_avhrr, 16};
static_assert(filter_table_layout_ok(table, data::filters_avhrr_count));
}  // namespace

void avhrr(int index, DoviFfu& ffu) { copy_band(table, Sensor::avhrr, index, ffu); }

}  // namespace dov

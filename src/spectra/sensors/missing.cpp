// Sensors for which no measured spectral response is built in: their bands
// keep their codes, names and bounds in the catalogue, and selecting one is
// refused.
#include "spectra/filter_table.h"
#include "spectra/sensors.h"

namespace dov {

void goes(int index, DoviFfu&) { no_measured_response(builtin_band(Sensor::goes, index)); }
void mas(int index, DoviFfu&) { no_measured_response(builtin_band(Sensor::mas, index)); }
void gli(int index, DoviFfu&) { no_measured_response(builtin_band(Sensor::gli, index)); }
void hypblue(int index, DoviFfu&) { no_measured_response(builtin_band(Sensor::hypblue, index)); }

}  // namespace dov

/*
 * Looks up the solar irradiance by rounding a wavelength to its nearest grid step and reading that
 * row of a compiled-in table, without interpolating.
 */
#include "spectra/solar.h"

#include <stdexcept>
#include <string>

#include "dov_data/solar/solar_irradiance.h"
#include "spectra/ffu.h"

namespace dov {

namespace {

// Rows of (step, wavelength um, irradiance W/m2/um).
constexpr int row_length = 3;
static_assert(data::solar_solar_irradiance_rows == n_steps &&
              data::solar_solar_irradiance_count == n_steps * row_length);

constexpr float irradiance_at(int l) {
  return data::solar_solar_irradiance[(l - 1) * row_length + 2];
}

}  // namespace

float solirr(float wavelength, Report& report) {
  const int l = step_of(wavelength);
  // The test is on the rounded step: 0.249 um still gives step 1 without a message, while 0.248 um
  // gives step 0 and comes here.
  if (l < 1) {
    report.write_line("      wavelength  less  than  0.25  micron  :");
    report.write_line("let's take s(l)=s(0.25)");
    return irradiance_at(1);
  }
  if (l > n_steps)
    throw std::out_of_range("solirr: wavelength " + std::to_string(wavelength) +
                            " um lies above the solar table (4.0 um)");
  return irradiance_at(l);
}

}  // namespace dov

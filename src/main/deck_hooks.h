// What the deck reader asks of the data subsystems while it reads: checks that
// keep a deck from indexing outside its tables, and the built-in tables that
// decide how many values a record holds.
#pragma once

#include "atmosphere/atm_records.h"
#include "spectra/ffu.h"

namespace dov {

// A user profile must be usable by the altitude searches and integrations.
void check_user_profile(const DoviAtm& atm);

// Wavelength limits of a band or of a reflectance record: within 0.25..4.0 um
// and not decreasing. `record` and `name` identify the deck record.
void check_band_limits(float wl_inf, float wl_sup, const char* record, const char* name);

// Filter and bounds of a built-in band (codes 2..165).
void load_builtin_band(int band_code, DoviFfu& ffu);

// A library ground spectrum (codes 1..4) at all 1501 steps.
void load_ground_spectrum(int ground_code, SpectralArray& refl);

}  // namespace dov

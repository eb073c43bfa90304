#include "main/deck_hooks.h"

#include <cstdio>
#include <string>

#include "util/deck_tokenizer.h"

namespace dov {

void check_band_limits(float wl_inf, float wl_sup, const char* record, const char* name) {
  if (!(wl_inf >= 0.25f && wl_inf <= 4.0f && wl_sup >= 0.25f && wl_sup <= 4.0f &&
        wl_sup >= wl_inf)) {
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "input error in record %s (%s): the wavelengths %g and %g um must lie "
                  "within 0.25-4.0 um, the second not below the first",
                  record, name, static_cast<double>(wl_inf), static_cast<double>(wl_sup));
    throw InputError(buf);
  }
}

// Placeholders until the data subsystems provide them.
void check_user_profile(const DoviAtm&) {}

void load_builtin_band(int band_code, DoviFfu&) {
  throw InputError("input error in record 8 (band code): built-in band " +
                   std::to_string(band_code) + " is not available");
}

void load_ground_spectrum(int ground_code, SpectralArray&) {
  throw InputError("input error: ground spectrum " + std::to_string(ground_code) +
                   " is not available");
}

}  // namespace dov

/*
 * Serves ground codes 1 to 4 by copying the reflectance column of a compiled-in table over the
 * caller's whole spectrum. The dispatcher picks one of four named routines, which share a single
 * templated copy.
 */
#include "spectra/ground.h"

#include <stdexcept>
#include <string>

#include "dov_data/ground/clear_water.h"
#include "dov_data/ground/lake_water.h"
#include "dov_data/ground/sand.h"
#include "dov_data/ground/vegetation.h"

namespace dov {

namespace {

// Rows of (step, wavelength um, reflectance).
constexpr int row_length = 3;

// Taking the array by reference keeps its length in the type, so a table without exactly 1501 x 3
// = 4503 values fails to compile.
template <int Count>
void copy_spectrum(const float (&table)[Count], SpectralArray& spectrum) {
  static_assert(Count == n_steps * row_length);
  // Step 2 reads element 5, the third value of the second row.
  for (int l = 1; l <= n_steps; ++l) spectrum(l) = table[(l - 1) * row_length + 2];
}

}  // namespace

void vegeta(SpectralArray& spectrum) { copy_spectrum(data::ground_vegetation, spectrum); }
void clearw(SpectralArray& spectrum) { copy_spectrum(data::ground_clear_water, spectrum); }
void sand(SpectralArray& spectrum) { copy_spectrum(data::ground_sand, spectrum); }
void lakew(SpectralArray& spectrum) { copy_spectrum(data::ground_lake_water, spectrum); }

void ground_spectrum(int ground_code, SpectralArray& spectrum) {
  switch (ground_code) {
    case 1:
      return vegeta(spectrum);
    case 2:
      return clearw(spectrum);
    case 3:
      return sand(spectrum);
    case 4:
      return lakew(spectrum);
  }
  throw std::out_of_range("ground code " + std::to_string(ground_code) +
                          " has no library spectrum");
}

}  // namespace dov

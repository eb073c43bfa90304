/*
 * Reduces a band to one wavelength by summing the filter-times-solar weight and its product with
 * wavelength in a single pass, then dividing the sums.
 */
#include "spectra/equivwl.h"

#include <stdexcept>
#include <string>

#include "spectra/solar.h"

namespace dov {

float equivwl(int first_step, int last_step, float step, const DoviFfu& ffu, Report& report) {
  if (first_step < 1 || last_step > n_steps || last_step < first_step)
    throw std::out_of_range("equivwl: no equivalent wavelength for steps " +
                            std::to_string(first_step) + " to " + std::to_string(last_step));
  float numerator = 0.0f;
  float denominator = 0.0f;
  for (int l = first_step; l <= last_step; ++l) {
    float w = ffu.filter(l);
    // A one-step band meets this test once, and the halving cancels in the quotient because both
    // sums carry it.
    if (l == first_step || l == last_step) w = w / 2.0f;
    const float x = static_cast<float>(l - 1) * step + 0.25f;
    const float e = solirr(x, report);
    const float q = w * step * e;
    denominator = denominator + q;
    numerator = numerator + q * x;
  }
  return numerator / denominator;
}

}  // namespace dov

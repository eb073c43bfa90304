// The band's filter on the 2.5 nm spectral grid and its bounds.
#pragma once

#include "util/offset_array.h"

namespace dov {

inline constexpr int n_steps = 1501;  // 0.25 .. 4.0 micrometres by 0.0025

using SpectralArray = OffsetArray<float, 1, n_steps>;

struct DoviFfu {
  SpectralArray filter;  // relative response at 0.25 + 0.0025 (step - 1) um
  float wl_inf = 0.0f;   // lower bound of the band, um
  float wl_sup = 0.0f;   // upper bound of the band, um
};

// Wavelength (um) of step l: the integer l - 1 as a float, times the step
// width, plus 0.25.
inline float wavelength_of_step(int l) { return static_cast<float>(l - 1) * 0.0025f + 0.25f; }

// Step (1-based, nearest) of a wavelength in micrometres, in 32-bit arithmetic
// with truncation toward zero.
inline int step_of(float wl) { return static_cast<int>((wl - 0.25f) / 0.0025f + 1.5f); }

}  // namespace dov

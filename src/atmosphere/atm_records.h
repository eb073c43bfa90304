// The 34-level atmospheric profile records.
#pragma once

#include "util/offset_array.h"

namespace dov {

inline constexpr int n_levels = 34;

// A profile of 34 levels, level 1 the bottom, level 34 the top sentinel.
// Altitude km, pressure mb, temperature K, densities g/m3.
struct DoviAtm {
  OffsetArray<float, 1, n_levels> altitude_km;
  OffsetArray<float, 1, n_levels> pressure_mb;
  OffsetArray<float, 1, n_levels> temperature_k;
  OffsetArray<float, 1, n_levels> h2o_density;
  OffsetArray<float, 1, n_levels> o3_density;
};

// The profile below a plane sensor has the same layout.
using DoviPlanesim = DoviAtm;

}  // namespace dov

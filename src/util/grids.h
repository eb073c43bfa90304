// The direction and azimuth grids shared by the solvers and the surface
// models: cosines at -25..25 (48 Gauss cosines at +-1..+-24, slots 0 and +-25
// filled by each caller with the geometry) and 49 Gauss azimuths on (0, 2 pi).
#pragma once

#include "util/offset_array.h"

namespace dov {

inline constexpr int half_count = 25;  // dir_grid runs -25..25
inline constexpr int az_count = 49;    // Gauss azimuths on (0, 2 pi)

using DirGrid = OffsetArray<float, -half_count, half_count>;
using AzGrid = OffsetArray<float, 1, az_count>;

}  // namespace dov

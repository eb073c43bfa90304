// A user aerosol vertical profile: layer boundaries from the top (index 0)
// down to the ground (index n_aer_layers), optical depth per layer.
#pragma once

#include "util/offset_array.h"

namespace dov {

inline constexpr int max_aer_layers = 50;  // layers a deck may give

struct AeroProf {
  int n_aer_layers = 0;
  OffsetArray<float, 0, 100> aer_alt;   // km
  OffsetArray<float, 0, 100> aer_od;    // layer depth at the current wavelength
  OffsetArray<float, 0, 100> aer_od55;  // layer depth at 550 nm
};

}  // namespace dov

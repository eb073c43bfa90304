// The user size distributions of a Mie aerosol model, as the deck gives them.
#pragma once

#include "util/offset_array.h"

namespace dov {

inline constexpr int n_wl_disc = 20;  // the discrete wavelengths
inline constexpr int max_dist = 4;    // size distributions of one model
inline constexpr int max_radii = 50;  // sun-photometer table rows

struct MieIn {
  float r_max = 0.0f;  // largest radius, um
  float r_min = 0.0f;  // smallest radius, um
  int n_dist = 1;
  OffsetArray2<float, 1, n_wl_disc, 1, max_dist> refr_real;
  OffsetArray2<float, 1, n_wl_disc, 1, max_dist> refr_imag;
  OffsetArray<float, 1, max_dist> dist_p1;  // log-normal mean radius; gamma/Junge alpha
  OffsetArray<float, 1, max_dist> dist_p2;  // log-normal sigma; gamma b
  OffsetArray<float, 1, max_dist> dist_p3;  // gamma gamma
  OffsetArray<float, 1, max_dist> dist_weight;
  int n_radii = 0;
  OffsetArray<float, 1, max_radii> sp_radius;
  OffsetArray<float, 1, max_radii> sp_density;
  // A cap on the radius steps of each distribution (0: none), set by a
  // fuzzing harness only (main/work_bounds.h).
  int max_radius_steps = 0;
};

}  // namespace dov

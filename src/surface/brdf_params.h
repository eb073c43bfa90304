// The deck parameters of the eleven bidirectional reflectance sources.
#pragma once

#include "util/offset_array.h"

namespace dov {

// Parameters of the eleven bidirectional reflectance sources, as read.
struct BrdfParams {
  // 0: measured BRDF; element (i, k) at user_grid_cos(i), user_grid_az(k).
  OffsetArray2<float, 1, 10, 1, 13> user_brdf_sun;
  OffsetArray2<float, 1, 10, 1, 13> user_brdf_view;
  float brdf_albedo = 0.0f;
  float brdf_obs = 0.0f;
  // 1: Hapke
  float hapke_om = 0, hapke_af = 0, hapke_s0 = 0, hapke_h = 0;
  // 2: Pinty-Verstraete: options(1..5), struct(1..4) = lad, rad, kpa1 (ksil), kpa2;
  //    optics(1..3) = om, assym (beta1), beta2
  OffsetArray<int, 1, 5> vers_options;
  OffsetArray<float, 1, 4> vers_struct;
  OffsetArray<float, 1, 3> vers_optics;
  // 3: Roujean
  float k0 = 0, k1 = 0, k2 = 0;
  // 4: Walthall
  float walt_a = 0, walt_ap = 0, walt_b = 0, walt_om = 0;
  // 5: Minnaert
  float par1 = 0, par2 = 0;
  // 6: ocean
  float wind_speed = 0, wind_azimuth = 0, salinity = 0, pigment = 0;
  // 7: Iaquinta-Pinty
  int leaf_distribution = 0, hot_spot_flag = 0;
  float lai = 0, hot_spot = 0;  // LAl, hot-spot parameter
  float rl = 0, tl = 0, rs = 0;
  // 8: Rahman
  float rho0 = 0, rahman_af = 0, xk = 0;
  // 9: Kuusk
  float kuusk_lai = 0, eps = 0, thm = 0, sl = 0;
  float cab = 0, cw = 0, leaf_n = 0, cn = 0, rsl1 = 0;
  // 10: MODIS
  float p1 = 0, p2 = 0, p3 = 0;
};

}  // namespace dov

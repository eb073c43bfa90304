// Records of the atmospheric functions at the 20 discrete wavelengths and the
// constants the solvers share.
#pragma once

#include "util/offset_array.h"

namespace dov {

// First index: 1 molecules, 2 molecules and aerosol, 3 aerosol alone.
struct DoviDisc {
  OffsetArray2<float, 1, 3, 1, 20> rho_atm;
  OffsetArray2<float, 1, 3, 1, 20> tdir_down;
  OffsetArray2<float, 1, 3, 1, 20> tdif_down;
  OffsetArray2<float, 1, 3, 1, 20> tdir_up;
  OffsetArray2<float, 1, 3, 1, 20> tdif_up;
  OffsetArray2<float, 1, 3, 1, 20> sph_alb;
  OffsetArray<float, 1, 20> wl_disc;  // um
  OffsetArray<float, 1, 20> ray_od;
  OffsetArray<float, 1, 20> ray_od_plane;
  OffsetArray2<float, 1, 3, 1, 20> rho_atm_q;
  OffsetArray2<float, 1, 3, 1, 20> rho_atm_u;
};

struct DoviDel {
  float depol = 0.0279f;         // molecular depolarization factor
  float aod_factor = 0.056032f;  // visibility to optical depth factor
};

struct DoviTest {
  float conv_eps = 1.0e-6f;  // below this magnitude a visibility counts as not given
};

struct MultOrder {
  int max_order = 20;  // highest scattering order of the solvers
};

struct NumQuad {
  int n_quad = 0;  // phase-matrix angles (83 for the built-in models; at most 1001)
};

}  // namespace dov

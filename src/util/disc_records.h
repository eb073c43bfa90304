// Records of the atmospheric functions at the 20 discrete wavelengths and the
// constants the solvers share.
#pragma once

#include "util/offset_array.h"

namespace dov {

// The ultraviolet wavelengths below the first discrete one (0.35 um), where
// the molecular depth grows fastest (as wl^-4, to 2.69 at 0.25 um at sea
// level): they continue the discrete set downwards as l = -9..0, and only a
// band that reaches below 0.35 um computes them. The functions there are not
// power laws of those at 0.35 and 0.4 um; each extrapolated on its own, they
// no longer fit together (a white ground under molecules sent back 1.19 times
// the light it received at 0.30 um, 1.59 times at 0.27).
inline constexpr int first_wl_uv = -9;
inline constexpr float wl_uv_values[10] = {0.25f, 0.26f, 0.27f, 0.28f, 0.29f,
                                           0.30f, 0.31f, 0.32f, 0.33f, 0.34f};

// The 20 discrete wavelengths (um), wl_disc of every run.
inline constexpr float disc_wavelength_values[20] = {
    0.35f, 0.4f,   0.412f, 0.443f, 0.47f, 0.488f, 0.515f, 0.55f, 0.59f, 0.633f,
    0.67f, 0.694f, 0.76f,  0.86f,  1.24f, 1.536f, 1.65f,  1.95f, 2.25f, 3.75f};

// The atmospheric functions at the discrete wavelengths l = 1..20 and at the
// ultraviolet ones l = -9..0. First index: 1 molecules, 2 molecules and
// aerosol, 3 aerosol alone.
struct DoviDisc {
  OffsetArray2<float, 1, 3, first_wl_uv, 20> rho_atm;
  OffsetArray2<float, 1, 3, first_wl_uv, 20> tdir_down;
  OffsetArray2<float, 1, 3, first_wl_uv, 20> tdif_down;
  OffsetArray2<float, 1, 3, first_wl_uv, 20> tdir_up;
  OffsetArray2<float, 1, 3, first_wl_uv, 20> tdif_up;
  OffsetArray2<float, 1, 3, first_wl_uv, 20> sph_alb;
  OffsetArray<float, 1, 20> wl_disc;  // um
  OffsetArray<float, first_wl_uv, 20> ray_od;
  OffsetArray<float, first_wl_uv, 20> ray_od_plane;
  OffsetArray2<float, 1, 3, first_wl_uv, 20> rho_atm_q;
  OffsetArray2<float, 1, 3, first_wl_uv, 20> rho_atm_u;
  // The first wavelength computed: first_wl_uv when the band reaches below
  // wl_disc(1) and the ultraviolet wavelengths hold its functions, else 1.
  int first_l = 1;
};

// Wavelength l of the discrete set continued into the ultraviolet (um).
inline float wl_of(const DoviDisc& disc, int l) {
  return l >= 1 ? disc.wl_disc(l) : wl_uv_values[l - first_wl_uv];
}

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

// Optical properties of the aerosol at the 20 discrete wavelengths: the
// mixture (dovi_aer, dovi_phase), the components it is made of (dovi_coef) and
// the phase matrix of the component most recently loaded (dovi_aerbas).
//
// l = 1..20 indexes the discrete wavelengths, j = 1..n_quad the phase-function
// angle grid (j = 1 backscattering, j = n_quad forward); the first index runs
// fastest. The phase tables hold 3 x 20 x 1001 floats each: a Run holding them
// lives on the heap.
#pragma once

#include "aerosol/mie_in.h"
#include "util/offset_array.h"

namespace dov {

inline constexpr int max_quad = 1001;   // capacity of the phase-function angle grid
inline constexpr int n_components = 4;  // dust-like, water-soluble, oceanic, soot
inline constexpr int l_550 = 8;         // index of 0.55 um, the extinction reference

using WlArray = OffsetArray<float, 1, n_wl_disc>;
using PhaseTable = OffsetArray2<float, 1, n_wl_disc, 1, max_quad>;

// The mixture at the discrete wavelengths.
struct DoviAer {
  WlArray aer_ext;      // extinction relative to the extinction at 0.55 um
  WlArray aer_ssa;      // single-scattering albedo
  WlArray aer_asym;     // asymmetry factor
  WlArray aer_phase_i;  // phase-matrix elements at the observation's scattering angle
  WlArray aer_phase_q;
  WlArray aer_phase_u;
};

// The mixture's phase matrix on the angle grid: phase function (integral 2
// over the cosine), polarization element, third diagonal element.
struct DoviPhase {
  PhaseTable phase_i;
  PhaseTable phase_q;
  PhaseTable phase_u;
};

// Per-particle coefficients of the components (k = 1..4), in um^2, and the
// mean particle volume of the four basic components, in um^3.
struct DoviCoef {
  OffsetArray2<float, 1, n_components, 1, n_wl_disc> comp_ext;
  OffsetArray2<float, 1, n_components, 1, n_wl_disc> comp_sca;
  OffsetArray2<float, 1, n_components, 1, n_wl_disc> comp_asym;
  OffsetArray<float, 1, n_components> comp_volume;
};

// Phase matrix of the component loaded last, or of the Mie result.
struct DoviAerbas {
  PhaseTable base_phase_i;
  PhaseTable base_phase_q;
  PhaseTable base_phase_u;
};

}  // namespace dov

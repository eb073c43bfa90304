// The aerosol phase matrix at the quadrature angles of the expansion and its
// Legendre / generalized-spherical-function coefficients.
#pragma once

#include "util/offset_array.h"

namespace dov {

inline constexpr int max_phase_angles = 1001;  // capacity of the angle grid

// The caller fills the three phase-matrix elements at angles 1..n_quad before
// the expansion; the coefficients are meaningful at 0..n_quad-3.
struct DoviPolar {
  OffsetArray<float, 1, max_phase_angles> quad_phase_i;  // phase function
  OffsetArray<float, 1, max_phase_angles> quad_phase_q;  // second element
  OffsetArray<float, 1, max_phase_angles> quad_phase_u;  // third element
  OffsetArray<float, 0, max_phase_angles> coef_alpha;    // with coef_zeta: the polarization terms
  OffsetArray<float, 0, max_phase_angles> coef_beta;  // Legendre coefficients of the phase function
  OffsetArray<float, 0, max_phase_angles> coef_gamma;  // coefficients of the second element
  OffsetArray<float, 0, max_phase_angles> coef_zeta;
};

}  // namespace dov

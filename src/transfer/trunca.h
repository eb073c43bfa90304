// Expansion of the aerosol phase matrix in Legendre polynomials and
// generalized spherical functions, for the successive-orders solvers.
#pragma once

#include "transfer/dovi_polar.h"
#include "util/disc_records.h"

namespace dov {

// trunca: from quad_phase_i/q/u at the n_quad angles (-1, Gauss nodes, 0,
// Gauss nodes, +1; the grid is rebuilt here), fills coef_beta, and with
// pol != 0 also coef_gamma, coef_alpha and coef_zeta, at indices 0..n_quad-3.
// The Legendre series is cut at its first negative coefficient. With pol != 0
// all four sets are divided by coef_beta(0). All arithmetic in 32 bits.
// Returns the forward-peak truncation coefficient, which is always 0: the
// expansion keeps the whole phase function.
float trunca(DoviPolar& polar, const NumQuad& num_quad, int pol);

}  // namespace dov

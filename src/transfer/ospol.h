// Successive orders of scattering, polarized: the Stokes I, Q and U fields of
// a plane-parallel atmosphere of molecules and aerosol above a black ground,
// lit by a unit unpolarized solar beam. Grid, normalisation, layering, layer
// integration and the placement of results are those of os. Q is referred to
// the meridian plane of the direction (Q = I_parallel - I_perpendicular).
#pragma once

#include "transfer/solver_grid.h"
#include "util/offset_array.h"

namespace dov {

// The kernels of one Fourier term and the function tables behind them,
// allocated once per ospol call.
struct PolKernels {
  // With view directions beyond half_count (ViewSynthesis), the highest slot
  // `top` (else half_count): the directions j run -top..top.
  PolKernels(int half_count, int n_quad, int top = -1);
  int top;
  DynOffsetArray<double> P2, R2, T2;  // degree-2 rows, -top..top
  // (0..top, -top..top)
  DynOffsetArray2<double> bp, gr, gt, arr, art, att;
  // Normalised associated Legendre functions P and the two generalized
  // spherical function combinations R, T: (-top..top, -1..legendre_top).
  DynOffsetArray2<double> P, R, T;
};

// kernelpol: for Fourier term s, the three function families at every cosine
// dir_grid(j) up to degree n_quad-3 and the six kernels (sums over m =
// s..n_quad-3 with coef_beta, coef_gamma, coef_alpha, coef_zeta):
//   bp = beta P P,  gr = gamma P R,  gt = gamma P T,
//   arr = alpha R R + zeta T T,  art = alpha T R + zeta R T,  att = alpha T T + zeta R R.
// 64 bits; magnitudes below 1.0E-30 are stored as 0.
void kernelpol(int s, int half_count, GridRef dir_grid, const DoviPolar& dovi_polar,
               const NumQuad& num_quad, PolKernels& k);

// ospol: rad_field, rad_field_q, rad_field_u hold I, Q and U with the
// placement of os (see os.h). The orders of a Fourier term end with their
// geometric tail once the largest measure of I, Q and U is below
// rec.numerics.ospol_tail_measure (0.01 in a standard run). Layers spaced by
// rec.numerics.layer_spacing. Returns false, leaving the fields untouched,
// after the layering error (error flag set). Throws SolverDivergence as os does,
// from the intensity of the azimuth-independent term.
bool ospol(int profile_flag, float tau_aer, float tau_ray, float ssa, float tau_aer_p,
           float tau_ray_p, float sensor_height, float rel_azimuth, int n_layers,
           const SolverGrid& grid, FieldRef rad_field, FieldRef rad_field_q, FieldRef rad_field_u,
           const ScatteringRecords& rec);

// ospol for the views of `views` at once (ViewSynthesis): into views.i, q and
// u the values each view and relative azimuth would have in rad_field(
// -half_count, 1) and its Q and U fields; divergences into views.failure.
// Returns false after the layering error, leaving the values as they were.
bool ospol(int profile_flag, float tau_aer, float tau_ray, float ssa, float tau_aer_p,
           float tau_ray_p, float sensor_height, int n_layers, const SolverGrid& grid,
           ViewSynthesis& views, const ScatteringRecords& rec);

}  // namespace dov

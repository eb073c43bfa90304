// Successive orders of scattering, scalar: the radiance field of a
// plane-parallel atmosphere of molecules and aerosol above a black ground, lit
// by a unit solar beam, by orders of scattering in each Fourier term of the
// azimuth. Radiances are normalised so that radiance / mu_s is a reflectance.
#pragma once

#include "transfer/solver_grid.h"
#include "util/offset_array.h"

namespace dov {

// kernel: for Fourier term s, the normalised associated Legendre functions
// P(j, l), l = s..n_quad-3, at every cosine dir_grid(j) (j = -half_count..
// half_count; the mirrored direction by parity), P2(j) = P(j, 2) and the
// aerosol kernel B(i, j) = sum over l = s..n_quad-3 of P(i, l) P(j, l)
// coef_beta(l), i = 0..half_count. 64 bits; magnitudes below 1.0E-30 are
// stored as 0. P is indexed (-half_count..half_count, -1..at least
// max(n_quad-3, 2)), B (0..half_count, -half_count..half_count).
void kernel(int s, int half_count, GridRef dir_grid, const DoviPolar& dovi_polar,
            const NumQuad& num_quad, DynOffsetArray<double>& P2, DynOffsetArray2<double>& P,
            DynOffsetArray2<double>& B);

// The same with view directions beyond half_count (ViewSynthesis): P and
// P2 for j = -top..top, B (0..half_count, -top..top).
void kernel(int s, int half_count, int top, GridRef dir_grid, const DoviPolar& dovi_polar,
            const NumQuad& num_quad, DynOffsetArray<double>& P2, DynOffsetArray2<double>& P,
            DynOffsetArray2<double>& B);

// os: fills rad_field (-half_count..half_count, 1..az_count):
//   (-half_count, 1)  upward radiance at the sensor level, view direction, rel_azimuth;
//   (half_count, 1)   upward radiance at the top of the atmosphere, same direction;
//   (0, 1)            diffuse downward flux at the ground, sum of mu w I(-j) (term 0);
//   (j, k), j > 0     upward radiance at the top, direction dir_grid(j), azimuth az_grid(k) + pi;
//   (-j, k), j > 0    diffuse downward radiance at the ground, dir_grid(-j), az_grid(k).
// mu_s is -dir_grid(0). Optical depths are of the whole atmosphere and (_p)
// below the sensor; sensor_height in km (a plane when 0 < height <= 900);
// rel_azimuth in radians. Returns false, leaving rad_field untouched, after the
// layering error "check aerosol measurements or plane altitude" (error flag set).
// Throws SolverDivergence when the orders of the azimuth-independent term grow
// or send out more light than they scattered (see transfer/convergence.h).
bool os(int profile_flag, float tau_aer, float tau_ray, float ssa, float tau_aer_p, float tau_ray_p,
        float sensor_height, float rel_azimuth, int n_layers, const SolverGrid& grid,
        FieldRef rad_field, const ScatteringRecords& rec);

// os for the views of `views` at once: into views.i the value each view and
// relative azimuth would have in rad_field(-half_count, 1); a view whose own
// call would throw SolverDivergence gets it in views.failure. Returns false
// after the layering error, leaving views.i as it was.
bool os(int profile_flag, float tau_aer, float tau_ray, float ssa, float tau_aer_p, float tau_ray_p,
        float sensor_height, int n_layers, const SolverGrid& grid, ViewSynthesis& views,
        const ScatteringRecords& rec);

// Checks that the grid covers the slots of the views and that their output
// arrays have their sizes; throws std::invalid_argument otherwise.
void check_view_grid(const SolverGrid& grid, const ViewSynthesis& views);

// Highest degree of the Legendre tables for n_quad phase angles.
inline int legendre_top(int n_quad) { return n_quad - 3 > 2 ? n_quad - 3 : 2; }

// The molecular phase-function coefficient b2 = 0.5 (1 - d') / (1 + 2 d'),
// d' = depol / (2 - depol), in 64 bits.
double rayleigh_b2(float depol);

// Checks that the grid arrays and the given fields cover the solver's index
// ranges; throws std::invalid_argument otherwise.
void check_solver_grid(const SolverGrid& grid, FieldRef field);

}  // namespace dov

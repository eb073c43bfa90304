// The numerical choices of a run's solvers: the quadrature rule behind the
// direction grid, the number of layers, the grid of the atmospheric
// functions, and the choices the solvers read from SolverNumerics (geometric
// tail of ospol, molecular transmittances, layer spacing). A standard run
// keeps the choices its reports have always been computed with; a precise
// run removes the discretisation errors that dominate them (README,
// "Precision").
#pragma once

#include "transfer/grid_slots.h"
#include "transfer/solver_grid.h"

namespace dov {

// The cosines at dir_grid(+-1..+-(half_count-1)).
enum class DirectionRule {
  // The positive half of a 2 (half_count-1)-point Gauss rule on [-1, 1] and
  // its mirror: no node closer to the horizon than about 1.5 / half_count^2.
  full_range_gauss,
  // A (half_count-1)-point Gauss rule on [0, 1] per hemisphere: nodes close
  // to the horizon and to the zenith alike, and each hemisphere integrated
  // exactly up to degree 2 half_count - 3, whatever the radiance does at
  // the horizon.
  half_range_gauss,
};

struct Numerics {
  DirectionRule directions;  // the rule of the run's dir_grid (half_count 25)
  int n_layers;              // atmospheric layers of every solver call
  // half_count of the grid (of the same rule) on which the atmospheric
  // functions at the discrete wavelengths and the sky of a bidirectional
  // ground are computed: the run's grid at 25, a finer one of its own above.
  int disc_half_count;
  SolverNumerics solver;
};

inline constexpr Numerics standard_numerics{
    DirectionRule::full_range_gauss, 30, 25, {0.01, false, LayerSpacing::equal_depth}};

// The precise choices, each the least that reaches its target on
// measurement. 32 half-range directions (half_count 33): the aerosol phase
// functions (expanded to degree 79, negligible beyond 63) integrated as with
// 40; with 24 (exact to degree 47) a nadir path reflectance errs by up to
// 1 % and an aerosol transmittance by 4 %. 64 clustered layers: molecular
// path reflectance within 0.010 % in I and 1.6e-5 in Q and U of the exact
// tables (60: 0.011 % and 1.9e-5, 50: 0.016 % and 3.1e-5; 60 equal layers:
// 0.027 % and 1.1e-4), mixed atmospheres of aerosol depth up to 1 within
// 0.12 % (40 layers: 0.26 %). Tail measure 1.0E-04: 1.0E-03 leaves 5e-5 in Q
// and U at any layer count, 1.0E-05 changes them by less than 7e-6.
inline constexpr Numerics precise_numerics{
    DirectionRule::half_range_gauss, 64, 33, {1.0e-4, true, LayerSpacing::top_clustered}};

// Fills dir_grid(+-j) and cos_weights(+-j), j = 1..half_count-1, with the
// rule's cosines (index 1 nearest the zenith, dir_grid(-j) = -dir_grid(j))
// and weights, and sets cos_weights(0) = cos_weights(+-half_count) = 0. The
// geometry slots of dir_grid are left to the callers.
void fill_direction_grid(DirectionRule rule, int half_count, DirGridRef dir_grid,
                         DirGridRef cos_weights);

// The downward radiance field(-j, k), j = 1..fine_half_count-1, of a solver
// grid with the cosines fine_dir(1..fine_half_count-1), read at the cosines
// dir_grid(1..half_count-1) of another: per azimuth k = 1..az_count, the
// polynomial through the fine values, in its barycentric form
// (stable on Gauss nodes), in 64 bits. Writes out(-j, k), j = 1..half_count-1.
void resample_downward(int fine_half_count, GridRef fine_dir, const DynOffsetArray2<float>& field,
                       int half_count, GridRef dir_grid, int az_count, DynOffsetArray2<float>& out);

}  // namespace dov

// The phase-function angle grid and the interpolation at the scattering angle.
#pragma once

#include "aerosol/aer_records.h"
#include "util/offset_array.h"

namespace dov {

using QuadArray = OffsetArray<float, 1, max_quad>;

// n_quad cosines of the scattering angle: -1, the first half of the
// (n_quad - 3)-point Gauss-Legendre nodes on [-1, 1], 0, the second half, +1.
// The weights are the Gauss weights, 0 at -1, 0 and +1. For n_quad = 83,
// j = 42 is 90 degrees. Needs 3 <= n_quad <= max_quad.
struct PhaseGrid {
  int n_quad = 0;
  QuadArray mu;
  QuadArray weight;
};

PhaseGrid phase_grid(int n_quad);

// The interval j, j+1 of the grid holding a cosine, and the fraction t
// within it: mu(j) <= cos_scatter < mu(j+1), the smallest such j. A cosine of
// exactly +1 (forward scattering) lies in no such interval; it is given the
// last interval with t = 1, i.e. the tabulated forward values.
struct ScatterPoint {
  int j = 1;
  float t = 0.0f;
};

ScatterPoint scatter_point(const PhaseGrid& grid, float cos_scatter);

// v(j) + t (v(j+1) - v(j)), evaluated as (v(j) - v(j+1)) (-t) + v(j) in 32 bits.
inline float interpolate_at(float v_j, float v_j1, ScatterPoint p) {
  return (v_j - v_j1) * (-p.t) + v_j;
}

}  // namespace dov

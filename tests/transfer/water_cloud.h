// A strongly forward-peaked phase matrix for the solver tests: a water cloud
// at 0.55 um by the Mie series of the aerosol code. Log-normal droplets of
// median radius 6.6 um and sigma 1.5 (effective radius 10 um), refractive
// index 1.33, radii 0.5 to 40 um. Its Legendre expansion reaches degrees of
// about 2 x 2 pi r / wl, far beyond the 95 that the 48 Gauss directions of the
// solvers integrate exactly; tabulated at 83 angles it is cut at degree 80.
#pragma once

#include <sstream>

#include "aerosol/exscphase.h"
#include "aerosol/mie.h"
#include "aerosol/phase_grid.h"
#include "tests/transfer/solver_test_support.h"
#include "transfer/trunca.h"
#include "util/constants.h"

namespace dov::test {

// The three phase-matrix elements on the n_quad-angle grid, the phase function
// integrating to 2 over the cosine (as dovi_phase holds them).
struct CloudPhase {
  OffsetArray<float, 1, max_quad> i, q, u;
};

inline CloudPhase water_cloud_phase(int n_quad) {
  MieIn in;
  in.r_min = 0.5f;
  in.r_max = 40.0f;
  in.dist_p1(1) = 6.6f;
  in.dist_p2(1) = 1.5f;
  const PhaseGrid grid = phase_grid(n_quad);
  const double wl = 0.55;
  MieSeries series;
  PhaseValues p_i, p_q, p_u;
  OffsetArray<double, 1, max_quad> acc_i, acc_q, acc_u;
  double sca = 0.0;
  std::ostringstream sink;
  Report report(sink);
  // Rectangle sums over the geometric radius grid, as the Mie computation does.
  for (double r = in.r_min; r < in.r_max; r += r * mie_radius_step) {
    const double g = r * mie_radius_step * size_distribution(8, in, 1, r) * pi * r * r;
    const MieEfficiencies e =
        exscphase(2.0 * pi * r / wl, 1.33f, 0.0f, p_i, p_q, p_u, 1, grid, series, report);
    sca += g * e.q_sca;
    for (int k = 1; k <= n_quad; ++k) {
      acc_i(k) += 4.0 * g * p_i(k);
      acc_q(k) += 4.0 * g * p_q(k);
      acc_u(k) += 4.0 * g * p_u(k);
    }
  }
  CloudPhase c;
  for (int k = 1; k <= n_quad; ++k) {
    c.i(k) = static_cast<float>(acc_i(k) / sca);
    c.q(k) = static_cast<float>(acc_q(k) / sca);
    c.u(k) = static_cast<float>(acc_u(k) / sca);
  }
  return c;
}

// The cloud's phase matrix on n_quad angles, expanded by trunca.
inline void set_water_cloud(TestRecords& rec, int n_quad) {
  const CloudPhase c = water_cloud_phase(n_quad);
  rec.num_quad.n_quad = n_quad;
  for (int k = 1; k <= n_quad; ++k) {
    rec.polar->quad_phase_i(k) = c.i(k);
    rec.polar->quad_phase_q(k) = c.q(k);
    rec.polar->quad_phase_u(k) = c.u(k);
  }
  trunca(*rec.polar, rec.num_quad, 1);
}

}  // namespace dov::test

// Shared set-up of the solver tests: the solver grid built as at the start of a
// run (48 Gauss cosines, or another rule, and 49 Gauss azimuths), radiance fields, the shared
// records with their run-start values, and the phase matrices used as inputs.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "util/gauss.h"
#include "transfer/dovi_polar.h"
#include "transfer/iso.h"
#include "transfer/numerics.h"
#include "transfer/solver_grid.h"
#include "transfer/trunca.h"
#include "util/offset_array.h"

namespace dov::test {

// The solver grid for half_count - 1 Gauss cosines per hemisphere, by the
// rule of a standard run (the positive half of a Gauss rule on [-1, 1]) or
// another.
struct TestGrid {
  explicit TestGrid(int hc = 25, int az = 49, DirectionRule rule = DirectionRule::full_range_gauss)
      : half_count(hc),
        az_count(az),
        dir_grid(-hc, hc),
        cos_weights(-hc, hc),
        az_grid(1, az),
        az_weights(1, az),
        I(-hc, hc, 1, az),
        Q(-hc, hc, 1, az),
        U(-hc, hc, 1, az) {
    fill_direction_grid(rule, hc, dir_grid, cos_weights);
    gauss(0.0f, 6.2831855f, az_grid, az_weights, az);
  }
  // The geometry slots: sun direction 0, view direction +-half_count.
  void set_geometry(float mu_s, float mu_v) {
    dir_grid(0) = -mu_s;
    dir_grid(-half_count) = -mu_v;
    dir_grid(half_count) = mu_v;
  }
  SolverGrid grid() const { return {half_count, az_count, dir_grid, cos_weights, az_grid}; }
  FieldRef i_field() { return FieldRef(I, -half_count, half_count, 1, az_count); }
  FieldRef q_field() { return FieldRef(Q, -half_count, half_count, 1, az_count); }
  FieldRef u_field() { return FieldRef(U, -half_count, half_count, 1, az_count); }

  int half_count, az_count;
  DynOffsetArray<float> dir_grid, cos_weights, az_grid, az_weights;
  DynOffsetArray2<float> I, Q, U;
};

// The shared records of a run, with their run-start values.
struct TestRecords {
  TestRecords() : polar(std::make_unique<DoviPolar>()), report(out) { num_quad.n_quad = 83; }
  ScatteringRecords records(const SolverNumerics& numerics = {}) {
    return {*polar, dovi_del, multorder, num_quad, aeroprof, dovi_ier, report, numerics};
  }
  std::unique_ptr<DoviPolar> polar;
  DoviDel dovi_del;
  MultOrder multorder;
  NumQuad num_quad;
  AeroProf aeroprof;
  DoviIer dovi_ier;
  std::ostringstream out;
  Report report;
};

// Plane albedo of a solver run: the upward flux at the top of the field I
// (directions 1..half_count-1, every azimuth) in units of the incident flux
// pi mu_s.
inline double plane_albedo(const TestGrid& tg, double mu_s) {
  double up = 0.0;
  for (int k = 1; k <= tg.az_count; ++k) {
    for (int j = 1; j <= tg.half_count - 1; ++j) {
      up += static_cast<double>(tg.az_weights(k)) * tg.dir_grid(j) * tg.cos_weights(j) * tg.I(j, k);
    }
  }
  return up / (M_PI * mu_s);
}

// iso for a sensor above the atmosphere, direction mu: x(1) is the total
// transmittance for the sun at mu, 2 x(0) the spherical albedo.
inline IsoSums iso_from_space(TestGrid& tg, TestRecords& rec, float tau_aer, float tau_ray,
                              float ssa, float mu) {
  tg.dir_grid(0) = mu;
  tg.dir_grid(-tg.half_count) = -mu;
  tg.dir_grid(tg.half_count) = mu;
  IsoSums x;
  x.fill(0.0f);
  EXPECT_TRUE(iso(0, tau_aer, tau_ray, ssa, tau_aer, tau_ray, 999.0f, 30, tg.half_count,
                  tg.dir_grid, tg.cos_weights, x, rec.records()));
  return x;
}

// The cosines of the phase-matrix angles of the expansion, as trunca builds them.
inline void phase_angle_cosines(int n_quad, OffsetArray<double, 1, max_phase_angles>& mu) {
  const int n = n_quad - 3;
  OffsetArray<float, 1, max_phase_angles> x, w;
  gauss(-1.0f, 1.0f, x, w, n);
  mu(1) = -1.0;
  for (int k = 1; k <= n / 2; ++k) mu(k + 1) = x(k);
  mu(n / 2 + 2) = 0.0;
  for (int k = n / 2 + 1; k <= n; ++k) mu(k + 2) = x(k);
  mu(n_quad) = 1.0;
}

// Henyey-Greenstein phase function (half its integral over the cosine is 1)
// with no polarization (second element 0) and a third element equal to the
// phase function: the phase matrix phase_i x identity. Expanded by trunca.
inline void set_henyey_greenstein(TestRecords& rec, double g, int pol = 1) {
  OffsetArray<double, 1, max_phase_angles> mu;
  phase_angle_cosines(rec.num_quad.n_quad, mu);
  for (int k = 1; k <= rec.num_quad.n_quad; ++k) {
    const double p = (1.0 - g * g) / std::pow(1.0 + g * g - 2.0 * g * mu(k), 1.5);
    rec.polar->quad_phase_i(k) = static_cast<float>(p);
    rec.polar->quad_phase_q(k) = 0.0f;
    rec.polar->quad_phase_u(k) = static_cast<float>(p);
  }
  trunca(*rec.polar, rec.num_quad, pol);
}

// The molecular phase matrix without depolarization, in the element
// conventions of the aerosol tables: 3/4 (1 + mu^2), -3/4 (1 - mu^2), 3/2 mu.
inline void set_rayleigh_matrix(TestRecords& rec) {
  OffsetArray<double, 1, max_phase_angles> mu;
  phase_angle_cosines(rec.num_quad.n_quad, mu);
  for (int k = 1; k <= rec.num_quad.n_quad; ++k) {
    const double m = mu(k);
    rec.polar->quad_phase_i(k) = static_cast<float>(0.75 * (1.0 + m * m));
    rec.polar->quad_phase_q(k) = static_cast<float>(-0.75 * (1.0 - m * m));
    rec.polar->quad_phase_u(k) = static_cast<float>(1.5 * m);
  }
  trunca(*rec.polar, rec.num_quad, 1);
}

}  // namespace dov::test

#include "transfer/os.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/transfer/solver_test_support.h"

namespace dov {
namespace {

using test::TestGrid;
using test::TestRecords;

// Upward flux at the top plus diffuse and direct downward flux at the ground,
// in units of the incident flux pi mu_s.
double flux_balance(const TestGrid& tg, double mu_s, double tau) {
  return test::plane_albedo(tg, mu_s) + 2.0 * tg.I(0, 1) / mu_s + std::exp(-tau / mu_s);
}

TEST(Os, ConservativeAtmosphereConservesEnergy) {
  // Molecules under a forward-scattering aerosol (Henyey-Greenstein g = 0.7),
  // single-scattering albedo 1, black ground: reflected, transmitted diffuse
  // and direct fluxes add up to the incident flux, on the standard grid and on
  // a coarser one.
  for (int hc : {25, 13}) {
    TestGrid tg(hc, 2 * hc - 1);
    TestRecords rec;
    rec.num_quad.n_quad = 43;
    test::set_henyey_greenstein(rec, 0.7, 0);
    const double mu_s = 0.55;
    tg.set_geometry(static_cast<float>(mu_s), 0.5f);
    ASSERT_TRUE(os(0, 0.3f, 0.1f, 1.0f, 0.0f, 0.0f, 1000.0f, 0.3f, 30, tg.grid(), tg.i_field(),
                   rec.records()));
    EXPECT_NEAR(flux_balance(tg, mu_s, 0.4), 1.0, 5e-4) << hc;
  }
}

TEST(Os, ThinMolecularAtmosphereIsSingleScattering) {
  // I = P(Theta) / (4 (mu_s + mu_v)) (1 - exp(-tau (1/mu_s + 1/mu_v))) with
  // the molecular phase function of depolarization factor depol; tau = 0.001
  // leaves 0.3 % to multiple scattering.
  const double tau = 0.001, mu_s = 0.8;
  TestGrid tg;
  TestRecords rec;
  tg.set_geometry(static_cast<float>(mu_s), 0.3f);
  ASSERT_TRUE(os(0, 0.0f, static_cast<float>(tau), 1.0f, 0.0f, static_cast<float>(tau), 1000.0f,
                 0.0f, 30, tg.grid(), tg.i_field(), rec.records()));
  const double g = rec.dovi_del.depol / (2.0 - rec.dovi_del.depol);
  const double sin_s = std::sqrt(1 - mu_s * mu_s);
  for (int j = 1; j <= 21; ++j) {
    for (int k = 1; k <= 49; k += 3) {
      const double mu = tg.dir_grid(j);
      const double c = -mu_s * mu - sin_s * std::sqrt(1 - mu * mu) * std::cos(tg.az_grid(k));
      const double p = 0.75 * ((1 + 3 * g) + (1 - g) * c * c) / (1 + 2 * g);
      const double expected = p / (4 * (mu_s + mu)) * (1 - std::exp(-tau * (1 / mu_s + 1 / mu)));
      EXPECT_NEAR(tg.I(j, k) / mu_s / expected, 1.0, 0.004) << j << " " << k;
    }
  }
}

TEST(Os, SatelliteSensorSeesTheTopOfTheAtmosphere) {
  // The run's fixed-size grid arrays; exponential aerosol and molecules.
  OffsetArray<float, -25, 25> dir_grid, cos_weights;
  OffsetArray<float, 1, 49> az_grid;
  OffsetArray2<float, -25, 25, 1, 49> field;
  TestGrid tg;
  for (int j = -25; j <= 25; ++j) {
    dir_grid(j) = tg.dir_grid(j);
    cos_weights(j) = tg.cos_weights(j);
  }
  for (int k = 1; k <= 49; ++k) az_grid(k) = tg.az_grid(k);
  dir_grid(0) = -0.7f;
  dir_grid(-25) = -0.9f;
  dir_grid(25) = 0.9f;
  TestRecords rec;
  rec.num_quad.n_quad = 43;
  test::set_henyey_greenstein(rec, 0.7, 0);
  ASSERT_TRUE(os(0, 0.3f, 0.1f, 0.9f, 0.0f, 0.0f, 1000.0f, 2.0f, 30,
                 SolverGrid{25, 49, dir_grid, cos_weights, az_grid}, field, rec.records()));
  EXPECT_GT(field(25, 1), 0.0f);
  EXPECT_EQ(field(-25, 1), field(25, 1));
  for (int k = 2; k <= 49; ++k) {
    EXPECT_EQ(field(25, k), 0.0f);
    EXPECT_EQ(field(-25, k), 0.0f);
    EXPECT_EQ(field(0, k), 0.0f);
  }
}

TEST(Os, SunAtZenithGivesAzimuthIndependentField) {
  TestGrid tg;
  TestRecords rec;
  rec.num_quad.n_quad = 43;
  test::set_henyey_greenstein(rec, 0.7, 0);
  tg.set_geometry(1.0f, 0.6f);
  ASSERT_TRUE(os(0, 0.2f, 0.1f, 0.9f, 0.0f, 0.0f, 1000.0f, 1.0f, 30, tg.grid(), tg.i_field(),
                 rec.records()));
  for (int j = -24; j <= 24; ++j) {
    if (j == 0) continue;  // (0, 1) holds the downward flux
    for (int k = 2; k <= 49; ++k) EXPECT_EQ(tg.I(j, k), tg.I(j, 1)) << j << " " << k;
  }
}

TEST(Os, AerosolWithTheMolecularPhaseFunctionActsAsMolecules) {
  TestGrid tg;
  TestRecords rec;
  rec.dovi_del.depol = 0.0f;
  test::set_rayleigh_matrix(rec);
  tg.set_geometry(0.5f, 0.7f);
  ASSERT_TRUE(os(0, 0.0f, 0.2f, 1.0f, 0.0f, 0.2f, 1000.0f, 1.2f, 30, tg.grid(), tg.i_field(),
                 rec.records()));
  const DynOffsetArray2<float> molecular = tg.I;
  ASSERT_TRUE(os(0, 0.2f, 0.0f, 1.0f, 0.2f, 0.0f, 1000.0f, 1.2f, 30, tg.grid(), tg.i_field(),
                 rec.records()));
  for (int j = -25; j <= 25; ++j) {
    for (int k = 1; k <= 49; k += 6) {
      EXPECT_NEAR(tg.I(j, k), molecular(j, k), 2e-4 * std::fabs(molecular(j, k)) + 1e-7)
          << j << " " << k;
    }
  }
}

TEST(Os, SecondOrderIsAlwaysComputed) {
  // max_order = 1 stops after the second order: less light than the converged
  // series in a thick conservative atmosphere, more than single scattering.
  TestGrid tg;
  TestRecords rec;
  tg.set_geometry(0.6f, 0.6f);
  ASSERT_TRUE(os(0, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1000.0f, 1.0f, 30, tg.grid(), tg.i_field(),
                 rec.records()));
  const float full = tg.I(25, 1);
  rec.multorder.max_order = 1;
  ASSERT_TRUE(os(0, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1000.0f, 1.0f, 30, tg.grid(), tg.i_field(),
                 rec.records()));
  const float two_orders = tg.I(25, 1);
  // Single scattering of the molecular phase function at this geometry.
  const double c = -0.36 - 0.64 * std::cos(1.0);
  const double g = rec.dovi_del.depol / (2.0 - rec.dovi_del.depol);
  const double p = 0.75 * ((1 + 3 * g) + (1 - g) * c * c) / (1 + 2 * g);
  const double single = 0.6 * p / 4.8 * (1 - std::exp(-1.0 / 0.3));
  EXPECT_LT(two_orders, 0.97f * full);
  EXPECT_GT(two_orders, 1.1 * single);
}

TEST(Os, EmptyAtmosphereAndLayeringError) {
  TestGrid tg;
  TestRecords rec;
  tg.set_geometry(0.6f, 0.5f);
  ASSERT_TRUE(os(0, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1000.0f, 0.7f, 30, tg.grid(), tg.i_field(),
                 rec.records()));
  for (int j = -25; j <= 25; ++j) {
    for (int k = 1; k <= 49; ++k) EXPECT_EQ(tg.I(j, k), 0.0f) << j << " " << k;
  }
  tg.I.fill(7.0f);
  EXPECT_FALSE(
      os(0, 0.3f, 0.1f, 0.9f, 0.2f, 0.05f, 8.0f, 0.7f, 30, tg.grid(), tg.i_field(), rec.records()));
  EXPECT_EQ(rec.dovi_ier.error_flag, 1);
  EXPECT_EQ(tg.I(-25, 1), 7.0f);
  EXPECT_EQ(tg.I(4, 9), 7.0f);
}

}  // namespace
}  // namespace dov

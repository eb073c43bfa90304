#include "transfer/trunca.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/transfer/solver_test_support.h"

namespace dov {
namespace {

using test::TestRecords;

TEST(Trunca, HenyeyGreensteinCoefficientsArePowersOfG) {
  // The Legendre coefficients of a Henyey-Greenstein phase function are
  // (2l+1) g^l; a normalised phase function has coef_beta(0) = 1.
  TestRecords rec;
  const double g = 0.7;
  test::set_henyey_greenstein(rec, g, 0);
  EXPECT_NEAR(rec.polar->coef_beta(0), 1.0, 2e-6);
  for (int l = 1; l <= 30; ++l) {
    const double exact = (2 * l + 1) * std::pow(g, l);
    EXPECT_NEAR(rec.polar->coef_beta(l), exact, 1e-5 * (2 * l + 1)) << l;
  }
}

TEST(Trunca, PolarizationModeZeroLeavesTheOtherSetsAtZero) {
  TestRecords rec;
  test::set_rayleigh_matrix(rec);  // fills all four sets
  test::set_henyey_greenstein(rec, 0.5, 0);
  for (int l = 0; l <= rec.num_quad.n_quad - 3; ++l) {
    EXPECT_EQ(rec.polar->coef_alpha(l), 0.0f) << l;
    EXPECT_EQ(rec.polar->coef_gamma(l), 0.0f) << l;
    EXPECT_EQ(rec.polar->coef_zeta(l), 0.0f) << l;
  }
}

TEST(Trunca, ExpansionIsCutAtTheFirstNegativeCoefficient) {
  // p = 1 + 0.6 P1 - 0.1 P2 + 0.2 P3 has coefficients 1, 0.6, -0.1, 0.2: the
  // expansion keeps 1 and 0.6 and is 0 from degree 2 on, in both modes.
  for (int pol : {0, 1}) {
    TestRecords rec;
    OffsetArray<double, 1, max_phase_angles> mu;
    test::phase_angle_cosines(rec.num_quad.n_quad, mu);
    for (int k = 1; k <= rec.num_quad.n_quad; ++k) {
      const double x = mu(k);
      const double p2 = (3 * x * x - 1) / 2, p3 = (5 * x * x * x - 3 * x) / 2;
      rec.polar->quad_phase_i(k) = static_cast<float>(1 + 0.6 * x - 0.1 * p2 + 0.2 * p3);
    }
    trunca(*rec.polar, rec.num_quad, pol);
    EXPECT_NEAR(rec.polar->coef_beta(0), 1.0, 1e-6) << pol;
    EXPECT_NEAR(rec.polar->coef_beta(1), 0.6, 1e-6) << pol;
    for (int l = 2; l <= rec.num_quad.n_quad - 3; ++l) {
      EXPECT_EQ(rec.polar->coef_beta(l), 0.0f) << pol << " " << l;
    }
  }
}

TEST(Trunca, RayleighMatrixGivesTheMolecularCoefficients) {
  // The molecular phase matrix (no depolarization) has beta = 1, 0, 1/2,
  // gamma(2) = -sqrt(3/2), alpha(2) = 3, zeta(2) = 0 and nothing beyond
  // degree 2: the constants of the molecular terms of the polarized solver.
  TestRecords rec;
  test::set_rayleigh_matrix(rec);
  const DoviPolar& p = *rec.polar;
  EXPECT_NEAR(p.coef_beta(0), 1.0, 1e-6);
  EXPECT_NEAR(p.coef_beta(1), 0.0, 1e-6);
  EXPECT_NEAR(p.coef_beta(2), 0.5, 1e-6);
  EXPECT_NEAR(p.coef_gamma(2), -1.2247449, 2e-6);
  EXPECT_NEAR(p.coef_alpha(2), 3.0, 5e-6);
  EXPECT_NEAR(p.coef_zeta(2), 0.0, 2e-6);
  for (int l = 3; l <= rec.num_quad.n_quad - 3; ++l) {
    EXPECT_NEAR(p.coef_beta(l), 0.0, 1e-5) << l;
    EXPECT_NEAR(p.coef_gamma(l), 0.0, 1e-5) << l;
    EXPECT_NEAR(p.coef_alpha(l), 0.0, 1e-5) << l;
    EXPECT_NEAR(p.coef_zeta(l), 0.0, 1e-5) << l;
  }
}

TEST(Trunca, PolarizedSetsAreRenormalisedByBeta0) {
  // A phase matrix twice too large: mode 1 divides all four sets by
  // coef_beta(0) = 2, mode 0 leaves coef_beta unnormalised.
  TestRecords ref, twice;
  test::set_rayleigh_matrix(ref);
  for (int k = 1; k <= twice.num_quad.n_quad; ++k) {
    twice.polar->quad_phase_i(k) = 2.0f * ref.polar->quad_phase_i(k);
    twice.polar->quad_phase_q(k) = 2.0f * ref.polar->quad_phase_q(k);
    twice.polar->quad_phase_u(k) = 2.0f * ref.polar->quad_phase_u(k);
  }
  EXPECT_EQ(trunca(*twice.polar, twice.num_quad, 1), 0.0f);  // truncation coefficient
  for (int l = 0; l <= 2; ++l) {
    EXPECT_FLOAT_EQ(twice.polar->coef_beta(l), ref.polar->coef_beta(l)) << l;
    EXPECT_FLOAT_EQ(twice.polar->coef_alpha(l), ref.polar->coef_alpha(l)) << l;
    EXPECT_FLOAT_EQ(twice.polar->coef_gamma(l), ref.polar->coef_gamma(l)) << l;
  }
  trunca(*twice.polar, twice.num_quad, 0);
  EXPECT_NEAR(twice.polar->coef_beta(0), 2.0, 2e-6);
  EXPECT_NEAR(twice.polar->coef_beta(2), 1.0, 2e-6);
}

TEST(Trunca, PhaseFunctionWithoutIntegralGivesFiniteZeros) {
  TestRecords rec;  // all three elements 0
  trunca(*rec.polar, rec.num_quad, 1);
  for (int l = 0; l <= rec.num_quad.n_quad - 3; ++l) {
    EXPECT_EQ(rec.polar->coef_beta(l), 0.0f) << l;
    EXPECT_EQ(rec.polar->coef_alpha(l), 0.0f) << l;
  }
}

}  // namespace
}  // namespace dov

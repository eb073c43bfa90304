#include "aerosol/exscphase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <sstream>

#include "aerosol/phase_grid.h"
#include "util/print_error.h"

namespace dov {
namespace {

constexpr double none = std::numeric_limits<double>::quiet_NaN();

struct Sphere {
  float nr, ni;
  double x;
  double q_ext, q_sca, g;  // NaN: not published
  double q_rel;            // agreement asked of the efficiencies
};

// Bohren & Huffman (1983), Appendix A example, and Wiscombe (1979),
// NCAR/TN-140+STR test cases; m = nr - i ni. The asymmetry factors are exact
// series values.
const Sphere kPublished[] = {
    {1.55f, 0.0f, 5.212819669, 3.10543, 3.10543, 0.63314, 1e-5},
    {1.55f, 0.1f, 5.212819669, 2.86165188, 1.66424912, 0.80128973, 1e-5},
    {1.5f, 0.0f, 10.0, 2.8820, 2.8820, none, 1e-5},
    {1.5f, 0.0f, 100.0, 2.0944, 2.0944, none, 1e-5},
    {1.5f, 0.0f, 1000.0, 2.0139, 2.0139, none, 3e-5},  // printed to 5e-5
    {0.75f, 0.0f, 10.0, 2.232265, 2.232265, 0.896473, 1e-5},
    {1.33f, 1e-5f, 1.0, none, 0.093923, 0.184517, 1e-5},
    {1.33f, 1e-5f, 100.0, none, 2.096594, 0.868959, 1e-5},
    // The series stops at n = 2 (|a_2|^2 + |b_2|^2 < 2e-14) and the stopping
    // term does not enter the efficiencies; Re(a_2 + b_2) is still 2.5e-4 of
    // q_ext here.
    {1.5f, 1.0f, 0.055, 0.101491, 0.000011, 0.000491, 3e-4},
    {1.5f, 1.0f, 1.0, 2.336321, 0.6634538, 0.192136, 1e-5},
    {1.5f, 1.0f, 100.0, 2.097502, 1.283697, 0.850252, 1e-5},
};

// <cos> = 4 / (x^2 q_sca) sum [n(n+2)/(n+1) Re(a_n a*_(n+1) + b_n b*_(n+1))
//                              + (2n+1)/(n(n+1)) Re(a_n b*_n)]
double series_asymmetry(const MieSeries& s, double x, double q_sca) {
  double g = 0.0;
  for (int n = 1; n < s.terms; ++n) {
    g += n * (n + 2.0) / (n + 1.0) *
             (s.a(n) * std::conj(s.a(n + 1)) + s.b(n) * std::conj(s.b(n + 1))).real() +
         (2.0 * n + 1.0) / (n * (n + 1.0)) * (s.a(n) * std::conj(s.b(n))).real();
  }
  return 4.0 * g / (x * x * q_sca);
}

struct SeriesFixture : ::testing::Test {
  std::ostringstream out;
  Report report{out};
  PhaseValues p_i, p_q, p_u;
  MieSeries series;
};

using AerosolExscphase = SeriesFixture;

TEST_F(AerosolExscphase, MatchesPublishedEfficiencies) {
  const PhaseGrid grid = phase_grid(83);
  for (const Sphere& c : kPublished) {
    SCOPED_TRACE(::testing::Message() << "m = " << c.nr << " - " << c.ni << "i, x = " << c.x);
    const MieEfficiencies q = exscphase(c.x, c.nr, c.ni, p_i, p_q, p_u, 1, grid, series, report);
    if (!std::isnan(c.q_ext)) {
      EXPECT_NEAR(q.q_ext, c.q_ext, c.q_rel * c.q_ext);
    }
    // q_sca at x = 0.055 is printed to two digits only
    EXPECT_NEAR(q.q_sca, c.q_sca, std::max(c.q_rel * c.q_sca, 5e-7));
    if (!std::isnan(c.g)) {
      EXPECT_NEAR(series_asymmetry(series, c.x, q.q_sca), c.g, std::max(1e-5 * c.g, 5e-7));
    }
    if (c.ni == 0.0f) {
      EXPECT_NEAR(q.q_ext, q.q_sca, 1e-12 * q.q_ext);
    }
  }
}

TEST_F(AerosolExscphase, RayleighLimit) {
  const double x = 0.01;
  const MieTermCount tc = mie_term_count(x, 1.5f, 0.0f);
  EXPECT_EQ(tc.n, 2);
  EXPECT_EQ(tc.np, 0);
  EXPECT_EQ(tc.mu, 5);
  const MieEfficiencies q =
      exscphase(x, 1.5f, 0.0f, p_i, p_q, p_u, 1, phase_grid(83), series, report);
  const std::complex<double> m2(1.5 * 1.5, 0.0);
  const double k2 = std::norm((m2 - 1.0) / (m2 + 2.0));
  EXPECT_NEAR(q.q_sca, 8.0 / 3.0 * std::pow(x, 4) * k2, 1e-3 * q.q_sca);
  EXPECT_NEAR(q.q_ext, q.q_sca, 1e-12 * q.q_sca);
  // dipole pattern: (1 + cos^2) / 2 relative to the forward value
  EXPECT_NEAR(p_i(42) / p_i(83), 0.5, 1e-4);
  EXPECT_NEAR(p_q(42) / p_i(42), -1.0, 1e-4);  // fully polarized at 90 degrees
}

// On a grid fine enough for the forward peak, the phase function integrates
// to q_sca / 2; the matrix has its forward and backward structure.
TEST_F(AerosolExscphase, PhaseFunctionIntegratesToHalfTheScattering) {
  const PhaseGrid grid = phase_grid(1001);
  for (double x : {0.5, 5.212819669, 30.0}) {
    SCOPED_TRACE(x);
    const MieEfficiencies q = exscphase(x, 1.55f, 0.1f, p_i, p_q, p_u, 1, grid, series, report);
    double sum = 0.0;
    for (int j = 1; j <= grid.n_quad; ++j) sum += grid.weight(j) * p_i(j);
    EXPECT_NEAR(sum, q.q_sca / 2.0, 1e-5 * q.q_sca);
    EXPECT_NEAR(p_q(1), 0.0, 1e-9 * p_i(1));
    EXPECT_NEAR(p_q(grid.n_quad), 0.0, 1e-9 * p_i(grid.n_quad));
    EXPECT_NEAR(p_u(grid.n_quad), p_i(grid.n_quad), 1e-9 * p_i(grid.n_quad));
    EXPECT_NEAR(p_u(1), -p_i(1), 1e-9 * p_i(1));
  }
}

TEST_F(AerosolExscphase, SeriesStorageFollowsTheTermCount) {
  exscphase(1000.0, 1.5f, 0.0f, p_i, p_q, p_u, 1, phase_grid(83), series, report);
  const long long mu = mie_term_count(1000.0, 1.5f, 0.0f).mu;
  EXPECT_GE(series.capacity, mu);
  EXPECT_LT(series.capacity, 2 * mu);
}

TEST_F(AerosolExscphase, TooManyTermsEndTheRunWithTheMessage) {
  const double x = 2.0e7;
  const long long mu = mie_term_count(x, 1.5f, 0.0f).mu;
  ASSERT_GT(mu, max_mie_terms);
  EXPECT_THROW(exscphase(x, 1.5f, 0.0f, p_i, p_q, p_u, 1, phase_grid(83), series, report),
               ModelStop);
  EXPECT_EQ(out.str(), " Error, nser is too small, mu is equal to : " + format_i(12, mu) + "\n");
  EXPECT_LT(series.capacity, 0);  // nothing was allocated
}

}  // namespace
}  // namespace dov

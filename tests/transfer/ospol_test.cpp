#include "transfer/ospol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "tests/transfer/solver_test_support.h"
#include "transfer/os.h"

namespace dov {
namespace {

using test::TestGrid;
using test::TestRecords;

constexpr float pi32 = 3.1415927f;

// Reflected Stokes parameters at the top of a homogeneous molecular atmosphere
// over a black surface, depolarization factor 0: the corrected Coulson-Dave-
// Sekera tables of Natraj, Li & Yung (2009, ApJ 691, 1909). Reflectance =
// pi L / (mu_s E0); rel_az 0 puts the sensor on the sun's side; Q = I_par -
// I_perp in the meridian plane of the view.
struct ExactRayleigh {
  double tau, mu_s, mu_v, rel_az_deg, I, Q, U;
};
constexpr ExactRayleigh exact_rayleigh[] = {
    {0.1, 0.4, 0.1, 180, 0.55992532, -0.04673067, 0.0},
    {0.1, 0.4, 0.1, 90, 0.33978140, 0.22266900, -0.22180155},
    {0.1, 0.4, 0.1, 0, 0.60428562, -0.00237038, 0.0},
    {0.1, 0.4, 0.4, 90, 0.11860152, 0.07808115, -0.07053722},
    {0.1, 0.4, 0.4, 0, 0.21776570, 0.00831847, 0.0},
    {0.1, 0.4, 0.64, 180, 0.08651645, -0.05021465, 0.0},
    {0.1, 0.4, 1.0, 90, 0.05362325, 0.03623245, 0.0},
    {0.1, 0.8, 0.1, 90, 0.17200755, -0.03931809, -0.15286065},
    {0.1, 0.8, 0.4, 180, 0.06133085, -0.05051054, 0.0},
    {0.1, 0.8, 0.64, 90, 0.04774774, -0.00026161, -0.02681140},
    {0.1, 0.8, 1.0, 0, 0.03980816, -0.00824081, 0.0},
    {0.5, 0.4, 0.1, 90, 0.68127105, 0.40619328, -0.37251597},
    {0.5, 0.4, 0.4, 90, 0.43108185, 0.25102330, -0.20898327},
    {0.5, 0.4, 0.64, 0, 0.50137620, 0.01872582, 0.0},
    {0.5, 0.8, 0.1, 180, 0.43631745, -0.18186847, 0.0},
    {0.5, 0.8, 0.4, 180, 0.25069796, -0.16224594, 0.0},
    {0.5, 0.8, 0.4, 90, 0.26578630, -0.02063288, -0.17057179},
    {0.5, 0.8, 0.64, 0, 0.31418905, 0.00513419, 0.0},
    {0.5, 0.8, 1.0, 180, 0.18822392, -0.03390511, 0.0},
};

void PrintTo(const ExactRayleigh& e, std::ostream* os) {
  *os << "tau " << e.tau << " mu_s " << e.mu_s << " mu_v " << e.mu_v << " rel_az " << e.rel_az_deg;
}

class OspolExactRayleigh : public ::testing::TestWithParam<ExactRayleigh> {};

TEST_P(OspolExactRayleigh, MolecularAtmosphereMatchesExactValues) {
  // 30 layers on the 48-cosine full-range Gauss grid. The grid resolves the
  // horizon less well than a half-range rule: I is within 0.4 % (0.5 % for the
  // grazing view mu_v = 0.1) and Q, U within 2.5E-04 (1E-03 grazing).
  const ExactRayleigh& e = GetParam();
  TestGrid tg;
  TestRecords rec;
  rec.dovi_del.depol = 0.0f;
  tg.set_geometry(static_cast<float>(e.mu_s), static_cast<float>(e.mu_v));
  const float tau = static_cast<float>(e.tau);
  const float rel_az = static_cast<float>(e.rel_az_deg) * pi32 / 180.0f;
  ASSERT_TRUE(ospol(0, 0.0f, tau, 1.0f, 0.0f, tau, 1000.0f, rel_az, 30, tg.grid(), tg.i_field(),
                    tg.q_field(), tg.u_field(), rec.records()));
  const bool grazing = e.mu_v < 0.2;
  EXPECT_NEAR(tg.I(-25, 1) / e.mu_s / e.I, 1.0, grazing ? 0.005 : 0.004);
  EXPECT_NEAR(tg.Q(-25, 1) / e.mu_s, e.Q, grazing ? 1e-3 : 2.5e-4);
  EXPECT_NEAR(tg.U(-25, 1) / e.mu_s, e.U, grazing ? 1e-3 : 2.5e-4);
}

INSTANTIATE_TEST_SUITE_P(PublishedTables, OspolExactRayleigh, ::testing::ValuesIn(exact_rayleigh),
                         [](const ::testing::TestParamInfo<ExactRayleigh>& info) {
                           const ExactRayleigh& e = info.param;
                           return "tau" + std::to_string(static_cast<int>(e.tau * 10)) + "_mus" +
                                  std::to_string(static_cast<int>(e.mu_s * 10)) + "_muv" +
                                  std::to_string(static_cast<int>(e.mu_v * 100)) + "_az" +
                                  std::to_string(static_cast<int>(e.rel_az_deg));
                         });

struct Vec {
  double x, y, z;
};
Vec cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec unit(Vec a) {
  const double n = std::sqrt(dot(a, a));
  return {a.x / n, a.y / n, a.z / n};
}

struct Stokes {
  double I, Q, U;
};

// Single scattering in the upward direction mu_v by a molecular layer of depth
// tau_below lit through tau_above, reflectance units (radiance / mu_s). The
// molecular phase matrix with depolarization factor depol (g = depol / (2 -
// depol)): P11 = 3/4 ((1 + 3g) + (1 - g) cos^2) / (1 + 2g), P12 = -3/4 (1 - g)
// sin^2 / (1 + 2g). Q and U are rotated from the scattering plane to the
// meridian plane of the view; the sign of U follows the published tables.
Stokes molecular_single_scattering(double tau_below, double tau_above, double mu_s, double mu_v,
                                   double rel_az, double depol) {
  const double g = depol / (2.0 - depol);
  const double sin_s = std::sqrt(1.0 - mu_s * mu_s), sin_v = std::sqrt(1.0 - mu_v * mu_v);
  const Vec in{sin_s, 0.0, -mu_s};  // the solar beam, going down
  const Vec out{sin_v * std::cos(rel_az + M_PI), sin_v * std::sin(rel_az + M_PI), mu_v};
  const double c = dot(in, out);
  const double p11 = 0.75 * ((1.0 + 3.0 * g) + (1.0 - g) * c * c) / (1.0 + 2.0 * g);
  const double p12 = -0.75 * (1.0 - g) * (1.0 - c * c) / (1.0 + 2.0 * g);
  const double f = (1.0 - std::exp(-tau_below * (1.0 / mu_s + 1.0 / mu_v))) *
                   std::exp(-tau_above / mu_s) / (4.0 * (mu_s + mu_v));
  const Vec n_scat = unit(cross(in, out));
  const Vec n_merid = unit(cross(Vec{0.0, 0.0, 1.0}, out));
  const double cos_sig = dot(n_scat, n_merid);
  const double sin_sig = dot(cross(n_merid, n_scat), out);
  return {p11 * f, p12 * f * (2.0 * cos_sig * cos_sig - 1.0), p12 * f * 2.0 * sin_sig * cos_sig};
}

TEST(Kernelpol, FunctionFamiliesAreOrthonormal) {
  // For every Fourier order s the normalised functions satisfy
  //   integral of P_l P_l'           over (-1, 1) = 2 / (2l+1) delta(l, l'),
  //   integral of R_l R_l' + T_l T_l' over (-1, 1) = 2 / (2l+1) delta(l, l')
  // (R, T are the half sum and half difference of the generalized spherical
  // functions of types s,2 and s,-2). The products are polynomials of degree
  // at most 80, integrated exactly by the 80 Gauss cosines of the grid.
  TestGrid tg(41, 1);
  tg.set_geometry(0.5f, 0.5f);
  TestRecords rec;
  rec.num_quad.n_quad = 43;  // degrees up to 40
  PolKernels kp(41, rec.num_quad.n_quad);
  DynOffsetArray<double> P2(-41, 41);
  DynOffsetArray2<double> P(-41, 41, -1, 40), B(0, 41, -41, 41);
  for (int s : {0, 1, 2, 3, 6, 11}) {
    kernelpol(s, 41, tg.dir_grid, *rec.polar, rec.num_quad, kp);
    kernel(s, 41, tg.dir_grid, *rec.polar, rec.num_quad, P2, P, B);
    const int l0 = s > 2 ? s : 2;
    for (int l = l0; l <= 40; l += 3) {
      for (int m = l0; m <= 40; m += 2) {
        double pp = 0, pp_os = 0, rt = 0;
        for (int j = -40; j <= 40; ++j) {
          if (j == 0) continue;
          const double w = tg.cos_weights(j);
          pp += w * kp.P(j, l) * kp.P(j, m);
          pp_os += w * P(j, l) * P(j, m);
          rt += w * (kp.R(j, l) * kp.R(j, m) + kp.T(j, l) * kp.T(j, m));
        }
        const double expected = l == m ? 2.0 / (2 * l + 1) : 0.0;
        EXPECT_NEAR(pp, expected, 2e-6) << "s " << s << " l " << l << " m " << m;
        EXPECT_NEAR(pp_os, expected, 2e-6) << "s " << s << " l " << l << " m " << m;
        EXPECT_NEAR(rt, expected, 2e-6) << "s " << s << " l " << l << " m " << m;
      }
    }
  }
}

TEST(Ospol, ThinMolecularAtmosphereIsSingleScattering) {
  // tau 0.001 with the depolarization of the run: multiple scattering adds
  // about 0.3 % to I. Checked over the whole top-of-atmosphere field (view
  // cosines of the grid, every azimuth node) and in the view direction.
  const double tau = 0.001, mu_s = 0.6, mu_v = 0.45;
  const float rel_az = 2.2f;
  TestGrid tg;
  TestRecords rec;
  tg.set_geometry(static_cast<float>(mu_s), static_cast<float>(mu_v));
  ASSERT_TRUE(ospol(0, 0.0f, static_cast<float>(tau), 1.0f, 0.0f, static_cast<float>(tau), 1000.0f,
                    rel_az, 30, tg.grid(), tg.i_field(), tg.q_field(), tg.u_field(),
                    rec.records()));
  auto check = [&](double I, double Q, double U, double mu, double az, const char* where) {
    const Stokes e = molecular_single_scattering(tau, 0.0, mu_s, mu, az, rec.dovi_del.depol);
    EXPECT_NEAR(I / mu_s / e.I, 1.0, 0.004) << where << " mu " << mu << " az " << az;
    EXPECT_NEAR(Q / mu_s, e.Q, 0.003 * e.I) << where << " mu " << mu << " az " << az;
    EXPECT_NEAR(U / mu_s, e.U, 0.003 * e.I) << where << " mu " << mu << " az " << az;
  };
  for (int j = 1; j <= 21; ++j) {  // view cosines above 0.15
    for (int k = 1; k <= 49; k += 4) {
      check(tg.I(j, k), tg.Q(j, k), tg.U(j, k), tg.dir_grid(j), tg.az_grid(k), "field");
    }
  }
  check(tg.I(25, 1), tg.Q(25, 1), tg.U(25, 1), mu_v, rel_az, "view");

  // A plane with half the depth below it sees the lower half, lit through the upper.
  ASSERT_TRUE(ospol(0, 0.0f, static_cast<float>(tau), 1.0f, 0.0f, static_cast<float>(tau / 2), 5.5f,
                    rel_az, 30, tg.grid(), tg.i_field(), tg.q_field(), tg.u_field(),
                    rec.records()));
  const Stokes e =
      molecular_single_scattering(tau / 2, tau / 2, mu_s, mu_v, rel_az, rec.dovi_del.depol);
  EXPECT_NEAR(tg.I(-25, 1) / mu_s / e.I, 1.0, 0.004);
  EXPECT_NEAR(tg.Q(-25, 1) / mu_s, e.Q, 0.003 * e.I);
  EXPECT_NEAR(tg.U(-25, 1) / mu_s, e.U, 0.003 * e.I);
}

// Upward flux at the top, diffuse and direct downward flux at the ground, in
// units of the incident flux pi mu_s.
double flux_balance(const TestGrid& tg, double mu_s, double tau, const DynOffsetArray2<float>& I) {
  double up = 0.0;
  for (int k = 1; k <= tg.az_count; ++k) {
    for (int j = 1; j <= tg.half_count - 1; ++j) {
      up += static_cast<double>(tg.az_weights(k)) * tg.dir_grid(j) * tg.cos_weights(j) * I(j, k);
    }
  }
  return up / (M_PI * mu_s) + 2.0 * I(0, 1) / mu_s + std::exp(-tau / mu_s);
}

TEST(Ospol, ConservativeAtmosphereConservesEnergy) {
  TestGrid tg;
  TestRecords rec;
  const double mu_s = 0.7;
  tg.set_geometry(static_cast<float>(mu_s), 0.5f);
  ASSERT_TRUE(ospol(0, 0.0f, 0.5f, 1.0f, 0.0f, 0.5f, 1000.0f, 0.3f, 30, tg.grid(), tg.i_field(),
                    tg.q_field(), tg.u_field(), rec.records()));
  EXPECT_NEAR(flux_balance(tg, mu_s, 0.5, tg.I), 1.0, 5e-4);
}

TEST(Ospol, FieldSymmetries) {
  // Molecules and a forward-scattering aerosol, satellite sensor in the
  // principal plane: U vanishes there, the sensor and top-of-atmosphere values
  // in the view direction coincide, and across the grid I and Q are even and
  // U odd under azimuth phi -> 2 pi - phi.
  TestGrid tg;
  TestRecords rec;
  rec.num_quad.n_quad = 23;
  test::set_henyey_greenstein(rec, 0.7);
  tg.set_geometry(0.6f, 0.8f);
  ASSERT_TRUE(ospol(0, 0.2f, 0.1f, 0.95f, 0.0f, 0.0f, 1000.0f, 0.0f, 30, tg.grid(), tg.i_field(),
                    tg.q_field(), tg.u_field(), rec.records()));
  EXPECT_EQ(tg.I(-25, 1), tg.I(25, 1));
  EXPECT_EQ(tg.Q(-25, 1), tg.Q(25, 1));
  EXPECT_NEAR(tg.U(25, 1), 0.0, 1e-6 * tg.I(25, 1));
  for (int j = -24; j <= 24; ++j) {
    if (j == 0) continue;  // (0, 1) holds the downward flux
    for (int k = 1; k <= 24; ++k) {
      const int m = 50 - k;  // az_grid(m) = 2 pi - az_grid(k)
      const double scale = std::fabs(tg.I(j, k)) + 1e-12;
      EXPECT_NEAR(tg.I(j, m), tg.I(j, k), 1e-5 * scale) << j << " " << k;
      EXPECT_NEAR(tg.Q(j, m), tg.Q(j, k), 1e-5 * scale) << j << " " << k;
      EXPECT_NEAR(tg.U(j, m), -tg.U(j, k), 1e-5 * scale) << j << " " << k;
    }
  }
  EXPECT_GT(std::fabs(tg.U(5, 10)), 1e-3 * tg.I(5, 10));  // polarized away from the plane
}

TEST(Ospol, SunAtZenithGivesAzimuthIndependentFields) {
  TestGrid tg;
  TestRecords rec;
  rec.num_quad.n_quad = 23;
  test::set_henyey_greenstein(rec, 0.7);
  tg.set_geometry(1.0f, 0.6f);
  ASSERT_TRUE(ospol(0, 0.2f, 0.1f, 0.9f, 0.0f, 0.0f, 1000.0f, 1.0f, 30, tg.grid(), tg.i_field(),
                    tg.q_field(), tg.u_field(), rec.records()));
  for (int j = -24; j <= 24; ++j) {
    if (j == 0) continue;  // (0, 1) holds the downward flux
    for (int k = 2; k <= 49; ++k) {
      EXPECT_EQ(tg.I(j, k), tg.I(j, 1)) << j << " " << k;
      EXPECT_EQ(tg.Q(j, k), tg.Q(j, 1)) << j << " " << k;
      EXPECT_EQ(tg.U(j, k), 0.0f) << j << " " << k;
    }
  }
  EXPECT_EQ(tg.U(-25, 1), 0.0f);
  EXPECT_LT(tg.Q(24, 1), 0.0f);  // polarized perpendicular to the meridian plane
}

TEST(Ospol, AerosolWithTheMolecularPhaseMatrixActsAsMolecules) {
  // The expansion of the molecular phase matrix (trunca) fed through the
  // aerosol kernels gives the field of the molecular terms: both paths agree
  // in I, Q and U.
  TestGrid tg;
  TestRecords rec;
  rec.dovi_del.depol = 0.0f;
  test::set_rayleigh_matrix(rec);
  tg.set_geometry(0.5f, 0.7f);
  const float rel_az = 1.2f;
  ASSERT_TRUE(ospol(0, 0.0f, 0.2f, 1.0f, 0.0f, 0.2f, 1000.0f, rel_az, 30, tg.grid(), tg.i_field(),
                    tg.q_field(), tg.u_field(), rec.records()));
  const DynOffsetArray2<float> I = tg.I, Q = tg.Q, U = tg.U;
  ASSERT_TRUE(ospol(0, 0.2f, 0.0f, 1.0f, 0.2f, 0.0f, 1000.0f, rel_az, 30, tg.grid(), tg.i_field(),
                    tg.q_field(), tg.u_field(), rec.records()));
  for (int j = -25; j <= 25; ++j) {
    for (int k = 1; k <= 49; k += 8) {
      EXPECT_NEAR(tg.I(j, k), I(j, k), 2e-4 * std::fabs(I(j, k)) + 1e-7) << j << " " << k;
      EXPECT_NEAR(tg.Q(j, k), Q(j, k), 2e-4 * std::fabs(I(j, k)) + 1e-7) << j << " " << k;
      EXPECT_NEAR(tg.U(j, k), U(j, k), 2e-4 * std::fabs(I(j, k)) + 1e-7) << j << " " << k;
    }
  }
}

TEST(Ospol, ScalarAndVectorIntensitiesAgreeWithinThePolarizationEffect) {
  // Without aerosol the single-scattering order is the same in both solvers;
  // the multiple orders differ by the neglected polarization, up to 7 % of I
  // at this depth. The placement of results is identical.
  TestGrid tg;
  TestRecords rec;
  tg.set_geometry(0.6f, 0.5f);
  ASSERT_TRUE(ospol(0, 0.0f, 0.25f, 1.0f, 0.0f, 0.25f, 1000.0f, 0.7f, 30, tg.grid(), tg.i_field(),
                    tg.q_field(), tg.u_field(), rec.records()));
  const DynOffsetArray2<float> vector_i = tg.I;
  ASSERT_TRUE(os(0, 0.0f, 0.25f, 1.0f, 0.0f, 0.25f, 1000.0f, 0.7f, 30, tg.grid(), tg.i_field(),
                 rec.records()));
  for (int j = -25; j <= 25; ++j) {
    for (int k = 1; k <= 49; ++k) {
      EXPECT_EQ(tg.I(j, k) == 0.0f, vector_i(j, k) == 0.0f) << j << " " << k;
      if (vector_i(j, k) != 0.0f) {
        EXPECT_NEAR(tg.I(j, k) / vector_i(j, k), 1.0, 0.08) << j << " " << k;
      }
    }
  }
}

TEST(Ospol, EmptyAtmosphereGivesZeroFields) {
  TestGrid tg;
  TestRecords rec;
  tg.set_geometry(0.6f, 0.5f);
  ASSERT_TRUE(ospol(0, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1000.0f, 0.7f, 30, tg.grid(), tg.i_field(),
                    tg.q_field(), tg.u_field(), rec.records()));
  for (int j = -25; j <= 25; ++j) {
    for (int k = 1; k <= 49; ++k) {
      EXPECT_EQ(tg.I(j, k), 0.0f);
      EXPECT_EQ(tg.Q(j, k), 0.0f);
      EXPECT_EQ(tg.U(j, k), 0.0f);
    }
  }
}

TEST(Ospol, LayeringErrorLeavesTheFieldsUntouched) {
  // A plane at 8 km with two thirds of the aerosol below it needs a 7.3 km
  // aerosol scale height.
  TestGrid tg;
  TestRecords rec;
  tg.set_geometry(0.6f, 0.5f);
  tg.I.fill(7.0f);
  tg.Q.fill(7.0f);
  tg.U.fill(7.0f);
  EXPECT_FALSE(ospol(0, 0.3f, 0.1f, 0.9f, 0.2f, 0.05f, 8.0f, 0.7f, 30, tg.grid(), tg.i_field(),
                     tg.q_field(), tg.u_field(), rec.records()));
  EXPECT_EQ(rec.dovi_ier.error_flag, 1);
  EXPECT_EQ(rec.out.str(), "check aerosol measurements or plane altitude\n");
  EXPECT_EQ(tg.I(3, 3), 7.0f);
  EXPECT_EQ(tg.Q(-25, 1), 7.0f);
  EXPECT_EQ(tg.U(0, 1), 7.0f);
}

}  // namespace
}  // namespace dov

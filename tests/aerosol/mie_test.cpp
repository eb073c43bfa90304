#include "aerosol/mie.h"

#include <gtest/gtest.h>

#include <cmath>

#include "aerosol/phase_grid.h"
#include "aerosol_test_support.h"
#include "dov_data/aerosol/refractive_indices.h"
#include "deck/deck_tokenizer.h"

namespace dov {
namespace {

using test::agrees;

// One log-normal distribution with the same index at every wavelength.
MieIn log_normal(float r_min, float r_max, float r_mode, float sigma, float nr, float ni) {
  MieIn in;
  in.r_min = r_min;
  in.r_max = r_max;
  in.n_dist = 1;
  in.dist_p1(1) = r_mode;
  in.dist_p2(1) = sigma;
  in.dist_weight(1) = 1.0f;
  for (int l = 1; l <= n_wl_disc; ++l) {
    in.refr_real(l, 1) = nr;
    in.refr_imag(l, 1) = ni;
  }
  return in;
}

struct MieFixture : ::testing::Test {
  test::AerosolRecords rec;
  MieIntegrals run(int code, MieIn& in, int pol_mode = 1) {
    return mie(code, test::discrete_wavelengths(), *rec.coef, *rec.aerbas, pol_mode, in,
               rec.num_quad, rec.report);
  }
};

using AerosolMie = MieFixture;

struct Basic {
  const char* id;
  int index_column;  // real part in refractive_indices.txt; imaginary part next
  float r_mode, sigma;
  const char *volume, *ext, *sca, *asym, *phase_180, *phase_90, *phase_0;
};

// The four basic components from their log-normal size distributions and
// refractive indices, integrated from 0.001 to 20 um, against their published
// values at 0.55 um.
const Basic kBasic[] = {
    {"dust", 1, 0.471f, 2.512f, "18.28599", "8.52", "6.215", "0.817", "0.496", "0.1283", "2096"},
    {"wate", 3, 0.0285f, 2.239f, "1.8273731E-03", "1.0540E-02", "1.0145E-02", "0.638", "0.3249",
     "0.298", "12.0"},
    {"ocea", 5, 0.3f, 2.51f, "4.9980903", "3.6587", "3.6587", "0.784", "0.5889", "0.1093", "740.1"},
    {"soot", 7, 0.0118f, 2.0f, "6.0563041E-05", "5.5416E-04", "1.1566E-04", "0.337", "0.6066",
     "0.6184", "3.533"},
};

class AerosolMieBasic : public MieFixture, public ::testing::WithParamInterface<Basic> {};

TEST_P(AerosolMieBasic, ComponentFromItsSizeDistribution) {
  const Basic& b = GetParam();
  MieIn in = log_normal(0.001f, 20.0f, b.r_mode, b.sigma, 0.0f, 0.0f);
  for (int l = 1; l <= n_wl_disc; ++l) {
    in.refr_real(l, 1) = data::aerosol_refractive_indices[15 * (l - 1) + b.index_column];
    in.refr_imag(l, 1) = data::aerosol_refractive_indices[15 * (l - 1) + b.index_column + 1];
  }
  const MieIntegrals integ = run(8, in);
  EXPECT_TRUE(agrees(integ.volume(1), b.volume, 5e-4));
  EXPECT_TRUE(agrees(rec.coef->comp_ext(1, l_550), b.ext, 5e-4));
  EXPECT_TRUE(agrees(rec.coef->comp_sca(1, l_550), b.sca, 5e-4));
  EXPECT_TRUE(agrees(rec.coef->comp_asym(1, l_550), b.asym, 5e-4));
  EXPECT_TRUE(agrees(rec.aerbas->base_phase_i(l_550, 1), b.phase_180, 5e-4));
  EXPECT_TRUE(agrees(rec.aerbas->base_phase_i(l_550, 42), b.phase_90, 5e-4));
  EXPECT_TRUE(agrees(rec.aerbas->base_phase_i(l_550, 83), b.phase_0, 5e-4));
  EXPECT_EQ(in.dist_weight(1), 1.0f);  // a single distribution has number fraction 1
}

INSTANTIATE_TEST_SUITE_P(AerosolBasic, AerosolMieBasic, ::testing::ValuesIn(kBasic),
                         [](const ::testing::TestParamInfo<Basic>& info) {
                           return std::string(info.param.id);
                         });

TEST_F(AerosolMie, NonAbsorbingParticlesHaveAlbedoOne) {
  MieIn in = log_normal(0.01f, 2.0f, 0.1f, 2.0f, 1.45f, 0.0f);
  run(8, in);
  for (int l = 1; l <= n_wl_disc; ++l) {
    EXPECT_NEAR(rec.coef->comp_sca(1, l) / rec.coef->comp_ext(1, l), 1.0f, 1e-6f) << l;
  }
}

// Small particles keep the forward peak resolved: on a fine grid the phase
// function integrates to 2 and the asymmetry factor is its first moment.
TEST_F(AerosolMie, PhaseFunctionIntegratesToTwo) {
  rec.num_quad.n_quad = 401;
  MieIn in = log_normal(0.005f, 0.5f, 0.05f, 1.8f, 1.5f, 0.01f);
  run(8, in);
  const PhaseGrid grid = phase_grid(401);
  for (int l = 1; l <= n_wl_disc; ++l) {
    double sum = 0.0, moment = 0.0;
    for (int j = 1; j <= grid.n_quad; ++j) {
      sum += grid.weight(j) * rec.aerbas->base_phase_i(l, j);
      moment += grid.weight(j) * grid.mu(j) * rec.aerbas->base_phase_i(l, j);
    }
    EXPECT_NEAR(sum, 2.0, 1e-4) << l;
    EXPECT_NEAR(rec.coef->comp_asym(1, l), moment / sum, 1e-5) << l;
    EXPECT_EQ(rec.aerbas->base_phase_q(l, 1), 0.0f) << l;
    EXPECT_FLOAT_EQ(rec.aerbas->base_phase_u(l, grid.n_quad),
                    rec.aerbas->base_phase_i(l, grid.n_quad));
  }
}

// Equal volume shares of two log-normal modes: the number fractions are in
// the inverse ratio of the mean particle volumes, (4 pi / 3) r^3 exp(4.5 ln^2 sigma).
TEST_F(AerosolMie, VolumeSharesBecomeNumberFractions) {
  MieIn in = log_normal(0.002f, 3.0f, 0.05f, 1.5f, 1.5f, 0.01f);
  in.n_dist = 2;
  in.dist_p1(2) = 0.1f;
  in.dist_p2(2) = 1.6f;
  in.dist_weight(1) = 50.0f;
  in.dist_weight(2) = 50.0f;
  for (int l = 1; l <= n_wl_disc; ++l) {
    in.refr_real(l, 2) = 1.4f;
    in.refr_imag(l, 2) = 0.0f;
  }
  run(8, in);
  auto volume = [](double r, double sigma) {
    return std::pow(r, 3) * std::exp(4.5 * std::pow(std::log(sigma), 2));
  };
  const double ratio = volume(0.1, 1.6) / volume(0.05, 1.5);
  EXPECT_NEAR(in.dist_weight(1) + in.dist_weight(2), 1.0, 1e-6);
  EXPECT_NEAR(in.dist_weight(1) / in.dist_weight(2), ratio, 1e-4 * ratio);
}

// The rectangle sum over the geometric radius grid carries the factor
// (10^0.011 - 1) / ln(10^0.011) over the number of particles.
TEST_F(AerosolMie, LogNormalIsNormalisedToOneParticle) {
  MieIn in = log_normal(1e-4f, 1e3f, 0.1f, 2.0f, 1.5f, 0.0f);
  double number = 0.0;
  for (double r = in.r_min; r < in.r_max; r += r * mie_radius_step) {
    number += r * mie_radius_step * size_distribution(8, in, 1, r);
  }
  EXPECT_NEAR(number, mie_radius_step / std::log(std::pow(10.0, 0.011)), 1e-6);
}

TEST_F(AerosolMie, SmallestRadiusAtOrAboveTheLargestStillGivesOneRadius) {
  MieIn in = log_normal(0.2f, 0.1f, 0.1f, 2.0f, 1.5f, 0.0f);
  const MieIntegrals integ = run(8, in);
  const double r = 0.2f;
  EXPECT_DOUBLE_EQ(integ.number(1), r * mie_radius_step * size_distribution(8, in, 1, r));
  EXPECT_GT(rec.coef->comp_ext(1, l_550), 0.0f);
}

TEST(AerosolSizeDistribution, JungeIsFlatBelowATenthOfAMicrometre) {
  MieIn in;
  in.dist_p1(1) = 3.5f;
  const double flat = std::pow(0.1, -3.5);
  EXPECT_DOUBLE_EQ(size_distribution(10, in, 1, 0.01), flat);
  EXPECT_DOUBLE_EQ(size_distribution(10, in, 1, 0.1), flat);
  EXPECT_DOUBLE_EQ(size_distribution(10, in, 1, 1.0), 1.0);
}

TEST(AerosolSizeDistribution, ModifiedGamma) {
  MieIn in;
  in.dist_p1(1) = 2.0f;   // alpha
  in.dist_p2(1) = 10.0f;  // b
  in.dist_p3(1) = 1.0f;   // gamma
  EXPECT_DOUBLE_EQ(size_distribution(9, in, 1, 0.2), 0.04 * std::exp(-2.0));
  EXPECT_EQ(size_distribution(9, in, 1, 31.0), 0.0);  // b r^gamma beyond 300
}

// The table value is dV/dr: interpolated inside the table, 0 beyond its last
// radius, turned into a number density by 3 / (4 pi r^4).
TEST(AerosolSizeDistribution, SunPhotometerTableIsUsedOnlyInsideIt) {
  MieIn in;
  in.n_radii = 3;
  in.sp_radius(1) = 0.1f;
  in.sp_radius(2) = 0.2f;
  in.sp_radius(3) = 0.4f;
  in.sp_density(1) = 1.0f;
  in.sp_density(2) = 3.0f;
  in.sp_density(3) = 2.0f;
  const double pi = 3.1415927f;
  auto number = [&](double dvdr, double r) { return dvdr * 3.0 / (4.0 * pi * std::pow(r, 4)); };
  EXPECT_NEAR(size_distribution(11, in, 1, 0.15), number(2.0, 0.15), 1e-6 * number(2.0, 0.15));
  EXPECT_NEAR(size_distribution(11, in, 1, 0.3), number(2.5, 0.3), 1e-6 * number(2.5, 0.3));
  EXPECT_EQ(size_distribution(11, in, 1, 0.41), 0.0);
  in.n_radii = 1;
  EXPECT_EQ(size_distribution(11, in, 1, 0.1), 0.0);
}

TEST_F(AerosolMie, UnusableDistributionsAreInputErrors) {
  MieIn zero_radius = log_normal(0.0f, 1.0f, 0.1f, 2.0f, 1.5f, 0.0f);
  EXPECT_THROW(run(8, zero_radius), InputError);
  MieIn empty = log_normal(0.1f, 1.0f, 0.1f, 2.0f, 1.5f, 0.0f);
  empty.dist_p1(1) = 1.0f;
  empty.dist_p2(1) = 1000.0f;  // b r^gamma above 300 everywhere: no particles
  empty.dist_p3(1) = 1.0f;
  EXPECT_THROW(run(9, empty), InputError);
  MieIn one_radius = log_normal(0.1f, 0.1f, 0.1f, 2.0f, 1.5f, 0.0f);
  one_radius.n_radii = 1;
  one_radius.sp_radius(1) = 0.1f;
  one_radius.sp_density(1) = 1.0f;
  EXPECT_THROW(run(11, one_radius), InputError);
  MieIn no_share = log_normal(0.01f, 1.0f, 0.1f, 2.0f, 1.5f, 0.0f);
  no_share.dist_weight(1) = 0.0f;
  EXPECT_THROW(run(8, no_share), InputError);
}

// The work of the series grows with the largest size parameter 2 pi r_max /
// 0.35 um: coarse dust and well beyond pass; from 5000 (278.5 um) on the
// range is refused, with the limit and the value.
TEST(AerosolMieWork, LargestRadiusIsBoundedBySizeParameter) {
  const WlArray wl = test::discrete_wavelengths();
  EXPECT_NEAR(largest_size_parameter(50.0f, wl), 2.0 * 3.14159265 * 50.0 / 0.35, 1e-3);
  struct Case {
    float r_max;
    const char* found;  // nullptr: accepted
  };
  const Case cases[] = {{20.0f, nullptr},
                        {50.0f, nullptr},
                        {278.5f, nullptr},
                        {278.6f, "found 278.6 um (size parameter 5e+03)"},
                        {1.0e4f, "found 10000 um (size parameter 1.8e+05)"},
                        {3.0e5f, "found 300000 um (size parameter 5.39e+06)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r_max);
    const std::string m = mie_radius_limit_error(c.r_max, wl);
    if (!c.found) {
      EXPECT_EQ(m, "");
      continue;
    }
    EXPECT_EQ(m.rfind("r_max must be at most 278.5 um", 0), 0u) << m;
    EXPECT_NE(m.find(c.found), std::string::npos) << m;
  }
}

// Refused before the radius walk: one radius of 3e5 um took 23 s and 850 MB.
TEST_F(AerosolMie, RadiiBeyondTheWorkLimitAreRefusedBeforeComputing) {
  MieIn huge = log_normal(3.0e5f, 3.0001e5f, 0.1f, 2.0f, 1.5f, 0.0f);
  try {
    run(8, huge);
    ADD_FAILURE() << "no error";
  } catch (const InputError& e) {
    EXPECT_NE(std::string(e.what()).find("record 4 (size distributions): r_max must be at most"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(rec.out.str(), "");
}

}  // namespace
}  // namespace dov

// Whole runs checked against properties that do not depend on the code's
// details: limits with a closed form, conservation, a correction that inverts
// its forward run, published values.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/correction.h"
#include "tests/api/deck_test_support.h"

namespace dov {
namespace {

using testing::band_run;
using testing::Deck;

// A monochromatic run at 0.55 um (a discrete wavelength) over a constant
// Lambertian ground.
Deck mono(const std::string& reflectance, const std::string& atmosphere = "2\n",
          const std::string& aerosol = "1\n") {
  return Deck{.atmosphere = atmosphere,
              .aerosol = aerosol,
              .band = "-1\n0.55\n",
              .ground = "0\n0\n0\n" + reflectance + "\n"};
}

TEST(EndToEnd, BlackGroundSeesOnlyTheAtmosphere) {
  const auto b = band_run(Deck{.band = "0\n0.5 0.6\n", .ground = "0\n0\n0\n0.0\n"}.str());
  ASSERT_EQ(b.read->error, "");
  const BandResults& r = b.results;
  EXPECT_EQ(r.toa_refl, r.refl_atm);
  EXPECT_EQ(r.refl_bg, 0.0f);
  EXPECT_EQ(r.refl_pix, 0.0f);
  EXPECT_GT(r.toa_refl, 0.0f);
  // The fractions of the irradiance at the ground add up to 1.
  EXPECT_NEAR(r.frac_dir + r.frac_dif + r.frac_env, 1.0f, 1e-5f);
  for (float f : {r.frac_dir, r.frac_dif, r.frac_env}) {
    EXPECT_GE(f, 0.0f);
    EXPECT_LE(f, 1.0f);
  }
}

TEST(EndToEnd, WithoutGasTheWaterVapourPlacementsCoincide) {
  const auto b = band_run(mono("0.3", "0\n").str());
  ASSERT_EQ(b.read->error, "");
  const BandResults& r = b.results;
  EXPECT_EQ(r.toa_refl_wv_above, r.toa_refl_wv_mixed);
  EXPECT_EQ(r.toa_refl_wv_under, r.toa_refl_wv_mixed);
  EXPECT_EQ(r.tg_global.total, 1.0f);
  for (const GasTrans& g : r.gas) {
    EXPECT_EQ(g.down, 1.0f);
    EXPECT_EQ(g.up, 1.0f);
    EXPECT_EQ(g.total, 1.0f);
  }
}

TEST(EndToEnd, MonochromaticRunIsTheValueOfItsStep) {
  const auto b = band_run(mono("0.25").str());
  ASSERT_EQ(b.read->error, "");
  const BandResults& r = b.results;
  const DoviDisc& disc = b.read->solution->functions;
  EXPECT_EQ(r.filter_integral, 1.0f);
  // At a discrete wavelength the interpolation returns the computed values;
  // the band average (coef x value) / coef adds only 32-bit rounding.
  EXPECT_NEAR(r.tau.ray, disc.ray_od(8), 1e-6f * r.tau.ray);
  EXPECT_NEAR(r.rho.tot, disc.rho_atm(2, 8), 1e-6f * r.rho.tot);
  // Ozone alone absorbs at 0.55 um.
  EXPECT_LT(r.gas[1].total, 1.0f);
  EXPECT_EQ(r.gas[0].total, 1.0f);
}

TEST(EndToEnd, CorrectionInvertsItsOwnForwardRun) {
  const auto b = band_run(mono("0.25").str());
  ASSERT_EQ(b.read->error, "");
  const BandResults& r = b.results;
  const float mu_s = b.read->run->derived.mu_s, mu_v = b.read->run->derived.mu_v;
  const Correction from_reflectance = correct(-r.toa_refl, r, mu_s, mu_v, nullptr);
  EXPECT_NEAR(from_reflectance.acr_lamb, 0.25f, 1e-5f);
  EXPECT_EQ(from_reflectance.acr_brdf, from_reflectance.acr_lamb);
  const Correction from_radiance = correct(r.toa_rad, r, mu_s, mu_v, nullptr);
  EXPECT_NEAR(from_radiance.acr_lamb, 0.25f, 1e-5f);
  EXPECT_LT(correct(0.0f, r, mu_s, mu_v, nullptr).acr_lamb, 0.0f);
}

TEST(EndToEnd, RayleighOpticalDepthOfTheStandardAtmosphere) {
  // Hansen and Travis (1974), Bodhaine et al. (1999): about 0.0972 at 0.55 um.
  const auto b = band_run(mono("0.0", "6\n", "0\n").str());
  ASSERT_EQ(b.read->error, "");
  EXPECT_NEAR(b.results.tau.ray, 0.0972f, 0.01f * 0.0972f);
}

TEST(EndToEnd, PureRayleighReflectanceAgainstThePublishedTable) {
  // Natraj, Li and Yung (2009), optical depth 0.1, mu_s 0.8, mu_v 0.64: I =
  // 0.03799 at a relative azimuth of 180 degrees. The run has a molecular
  // depth of about 0.1 near 0.5466 um and a depolarization factor of 0.0279
  // (the table has 0), which together stay within 3 %.
  const std::string geometry = "0\n36.8699 0 50.2082 180 3 21\n";
  const auto b = band_run(Deck{.geometry = geometry,
                               .atmosphere = "0\n",
                               .aerosol = "0\n",
                               .amount = "-1\n",
                               .band = "-1\n0.5466\n",
                               .ground = "0\n0\n0\n0.0\n"}
                              .str());
  ASSERT_EQ(b.read->error, "");
  EXPECT_NEAR(b.results.tau.ray, 0.1f, 0.003f);
  EXPECT_NEAR(b.results.toa_refl, 0.03799f, 0.03f * 0.03799f);
}

TEST(EndToEnd, ReportOfAWholeRun) {
  const testing::SceneResult s = testing::run_deck(mono("0.25").str() + "");
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.errors, "");
  EXPECT_NE(s.report.find(" apparent reflectance "), std::string::npos);
  EXPECT_NE(s.report.find("sol. spect (in w/m2/mic)"), std::string::npos);  // monochromatic
  EXPECT_NE(s.report.find("sing. scat. albedo :"), std::string::npos);
  // A correction request appends its section.
  Deck d = mono("0.25");
  d.correction = "1\n-0.2\n";
  const testing::SceneResult c = testing::run_deck(d.str());
  EXPECT_NE(c.report.find(" atmospheric correction result "), std::string::npos);
  EXPECT_NE(c.report.find(" input apparent reflectance            :    0.200"), std::string::npos);
}

TEST(EndToEnd, UndefinedRatiosAreZeroNotNaN) {
  // A sensor at the ground has no path reflectance; an aerosol model without
  // an amount has no aerosol depth. Their ratios are reported as 0.
  const auto ground = band_run(Deck{.sensor = "0\n"}.str());
  ASSERT_EQ(ground.read->error, "");
  EXPECT_EQ(ground.results.rho.ray, 0.0f);
  EXPECT_EQ(ground.results.pol_degree.ray, 0.0f);
  EXPECT_EQ(ground.results.pol_degree.tot, 0.0f);
  Deck stratospheric = mono("0.2", "2\n", "7\n");
  stratospheric.amount = "-1\n";
  const auto no_amount = band_run(stratospheric.str());
  ASSERT_EQ(no_amount.read->error, "");
  EXPECT_EQ(no_amount.results.tau.aer, 0.0f);
  EXPECT_EQ(no_amount.results.ssa.aer, 0.0f);
  EXPECT_EQ(no_amount.results.ssa.tot, 1.0f);
}

TEST(EndToEnd, BandCodeMinus2WritesOneTableLinePerStep) {
  const testing::SceneResult s =
      testing::run_deck(Deck{.band = "-2\n0.55 0.56\n", .ground = "0\n0\n0\n0.2\n"}.str());
  ASSERT_EQ(s.status, 0) << s.errors;
  const std::size_t header = s.report.find("* wave   total  total  total  total  atm.   swl");
  ASSERT_NE(header, std::string::npos);
  std::istringstream in(s.report.substr(header));
  std::string line;
  for (int i = 0; i < 3; ++i) std::getline(in, line);
  int steps = 0;
  while (std::getline(in, line) && line.rfind("*0.5", 0) == 0) {
    ++steps;
    EXPECT_EQ(line.substr(50, 7), "0.2000 ") << line;  // the target reflectance column
  }
  EXPECT_EQ(steps, 5);  // steps 121 to 125
}

TEST(EndToEnd, NoCorrectionWhereTheAtmosphereTransmitsNothing) {
  // At 2.7 um the gases absorb everything: the correction would divide by 0.
  const auto s = testing::run_deck(Deck{.band = "-1\n2.7\n", .correction = "1\n-0.1\n"}.str());
  EXPECT_EQ(s.status, 0) << s.errors;
  EXPECT_EQ(s.report.find("atmospheric correction result"), std::string::npos);
  EXPECT_NE(s.report.find("\nno atmospheric correction is possible: the atmosphere transmits "
                          "nothing in this band\n"),
            std::string::npos);
  EXPECT_EQ(s.report.find("NaN"), std::string::npos);
  EXPECT_EQ(s.report.find("Inf"), std::string::npos);
}

TEST(EndToEnd, GlintPolarizationOnALambertianGroundIsFlagged) {
  const std::string warning =
      "warning: the sun glint polarization is applied to a ground without glint";
  const auto glint = testing::run_deck(Deck{.polarization = "3\n7 30\n"}.str());
  EXPECT_EQ(glint.status, 0) << glint.errors;
  EXPECT_NE(glint.report.find(warning), std::string::npos);
  // User Q and U within the ground reflectance are taken as they are.
  const auto user = testing::run_deck(Deck{.polarization = "1\n0.05 0.02\n"}.str());
  EXPECT_EQ(user.status, 0) << user.errors;
  EXPECT_EQ(user.report.find(warning), std::string::npos);
}

}  // namespace
}  // namespace dov

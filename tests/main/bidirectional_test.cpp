// A bidirectional ground coupled with the sky: limits where it must reduce to
// the Lambertian ground, the ground-level sensor, and the coupled correction.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "main/correction.h"
#include "tests/main/deck_test_support.h"
#include "tests/main/run_properties.h"

namespace dov {
namespace {

using testing::band_run;
using testing::Deck;
using testing::run_property_violations;

// A measured BRDF that is `v` in every direction, with albedo `v`.
std::string constant_measured_brdf(const std::string& v) {
  std::string t = "0\n1\n0\n";
  for (int rec = 0; rec < 26; ++rec) {
    for (int i = 0; i < 10; ++i) t += v + " ";
    t += "\n";
  }
  return t + v + "\n" + v + "\n";
}

TEST(Bidirectional, ConstantBrdfIsTheLambertianGround) {
  // The coupling integrals weigh the sky radiance by a BRDF of 0.2: they give
  // 0.2 back up to the 32-bit sums (1e-7), so the signal is the Lambertian one
  // (seen: within 1e-7 relative) for every kind of sensor.
  for (const char* sensor : {"-1000\n", "-3\n-1 -1\n-1\n", "0\n"}) {
    const Deck lamb{.sensor = sensor, .band = "-1\n0.55\n", .ground = "0\n0\n0\n0.2\n"};
    Deck brdf = lamb;
    brdf.ground = constant_measured_brdf("0.2");
    const auto l = band_run(lamb.str());
    const auto b = band_run(brdf.str());
    ASSERT_EQ(b.read->error, "") << sensor;
    const dov::Run& run = *b.read->run;
    const BidirectionalGround& g = run.bidirectional;
    EXPECT_NEAR(g.sun_coupling_sum / g.sun_norm_sum, 0.2f, 1e-6f) << sensor;
    if (run.cfg.sensor_code == 0) {
      EXPECT_EQ(run.ropbar(run.cfg.first_step), 0.0f);
    } else {
      EXPECT_NEAR(g.view_coupling_sum / g.view_norm_sum, 0.2f, 1e-6f) << sensor;
    }
    EXPECT_NEAR(b.results.toa_refl, l.results.toa_refl, 1e-5f * l.results.toa_refl) << sensor;

    // The coupled correction of its own apparent reflectance finds the ground.
    const float mu_s = run.derived.mu_s, mu_v = run.derived.mu_v;
    const BrdfCoupling coupling{
        0.2f, 0.2f, g.sun_coupling_sum / g.sun_norm_sum,
        run.cfg.sensor_code == 0 ? 0.0f : g.view_coupling_sum / g.view_norm_sum};
    const Correction c = correct(-b.results.toa_refl, b.results, mu_s, mu_v, &coupling);
    EXPECT_TRUE(c.brdf_solved) << sensor;
    EXPECT_NEAR(c.acr_brdf, 0.2f, 1e-5f) << sensor;
  }
}

TEST(Bidirectional, TheSunsBeamCrossesTheWholeAtmosphereForEverySensor) {
  // An ocean in the glint under an aerosol depth of 1.5, seen from the
  // ground, from 10 m, from 300 m (with a thin aerosol below) and from space.
  // The sun's direct beam reaches the ground through the whole atmosphere
  // whatever the sensor's height. Taken below the sensor, it made the glint
  // seen from 10 m 11 times brighter than from the ground, and the ground
  // sensor's polarization ratio was above 1 (asterisks).
  struct Case {
    const char* sensor;
    const char* what;
  };
  const Case cases[] = {{"0\n", "on the ground"},
                        {"-0.01\n-1 -1\n-1\n", "10 m up"},
                        {"-0.3\n-1 -1\n0.001\n", "300 m up"},
                        {"-1000\n", "in space"}};
  const Deck ocean{.geometry = "0\n60 0 60 180 4 10\n",
                   .atmosphere = "6\n",
                   .amount = "0\n1.5\n",
                   .band = "-1\n0.555\n",
                   .ground = "0\n1\n6\n6.0 30.0 34.07 0\n"};
  double on_the_ground = 0, polarized_on_the_ground = 0;
  for (const Case& c : cases) {
    Deck forward = ocean;
    forward.sensor = c.sensor;
    const Result r = simulate(forward.str());
    ASSERT_EQ(r.status, Status::completed) << c.what << ": " << r.message;
    for (const std::string& v : run_property_violations(r)) ADD_FAILURE() << c.what << ": " << v;
    const double refl = r.results->apparent_reflectance;
    const double polarized = r.results->apparent_polarized_reflectance;
    if (on_the_ground == 0) {
      on_the_ground = refl;
      polarized_on_the_ground = polarized;
    } else if (std::string(c.what) == "10 m up") {
      EXPECT_NEAR(refl, on_the_ground, 0.01 * on_the_ground) << c.what;
      EXPECT_NEAR(polarized, polarized_on_the_ground, 0.03 * polarized_on_the_ground) << c.what;
    }

    // The coupled correction of the run's own apparent reflectance finds
    // the BRDF in the view direction.
    Deck correction = forward;
    correction.correction = "0\n" + std::to_string(-refl) + "\n";
    const Result k = simulate(correction.str());
    ASSERT_EQ(k.status, Status::completed) << c.what << ": " << k.message;
    ASSERT_TRUE(k.correction && k.correction->brdf_solved) << c.what;
    const double rodir = *k.conditions->ground.brdf->rodir;
    EXPECT_NEAR(k.correction->brdf_reflectance, rodir, 2e-3 * rodir) << c.what;
  }
}

TEST(Bidirectional, CoupledCorrectionOfItsOwnRunFindsTheBrdf) {
  // A Roujean ground: the Lambertian inversion misses the BRDF in the view
  // direction, the coupled one finds it.
  const auto b = band_run(Deck{.ground = "0\n1\n3\n0.1 0.05 0.3\n"}.str());
  ASSERT_EQ(b.read->error, "");
  const dov::Run& run = *b.read->run;
  const BidirectionalGround& g = run.bidirectional;
  const float rodir = g.products.brdf_obs_spectrum(run.cfg.first_step);
  const BrdfCoupling coupling{g.products.brdf_sun_grid(25, 1), g.products.brdf_albedo,
                              g.sun_coupling_sum / g.sun_norm_sum,
                              g.view_coupling_sum / g.view_norm_sum};
  const Correction c =
      correct(-b.results.toa_refl, b.results, run.derived.mu_s, run.derived.mu_v, &coupling);
  ASSERT_TRUE(c.brdf_solved);
  EXPECT_NEAR(c.acr_brdf, rodir, 1e-4f * rodir);
  EXPECT_GT(std::fabs(c.acr_lamb - rodir), 10.0f * std::fabs(c.acr_brdf - rodir));
}

TEST(Bidirectional, CanopyStopsAreStopPoints) {
  // The model's own stop: its message is the whole report, status 0.
  struct Case {
    Deck deck;
    const char* report;
  } cases[] = {
      {Deck{.ground = "0\n1\n7\n6 1\n2.5 0.2\n0.45 0.4 0.1\n"}, " Leaf angle distribution !\n"},
      {Deck{.band = "-1\n0.35\n", .ground = "0\n1\n9\n2 0.95 45 0.3\n40 0.015 1.5 1 0.2\n"},
       " AKBRDF: wavelength out of range\n"},
  };
  for (const Case& c : cases) {
    const auto s = testing::run_deck(c.deck.str());
    EXPECT_EQ(s.status, 0) << s.errors;
    EXPECT_EQ(s.report, c.report);
    EXPECT_EQ(s.errors, "");
  }
}

TEST(Bidirectional, CorrectionWithoutSolutionSaysSo) {
  // A BRDF of 0 in the observation direction leaves the coupled inversion
  // without a solution: one message line, and the Lambertian value.
  const auto s = testing::run_deck(
      Deck{.ground = constant_measured_brdf("0"), .correction = "1\n-0.1\n"}.str());
  ASSERT_EQ(s.status, 0) << s.errors;
  const std::string message =
      "\nthe BRDF-coupled atmospheric correction has no solution for this scene: the BRDF case "
      "gives the Lambertian value\n";
  EXPECT_NE(s.report.find(message), std::string::npos);
  const auto lamb = s.report.find(" Lambertian case :  ");
  const auto brdf = s.report.find(" BRDF       case :  ");
  ASSERT_NE(lamb, std::string::npos);
  ASSERT_NE(brdf, std::string::npos);
  EXPECT_EQ(s.report.substr(lamb + 20, 11), s.report.substr(brdf + 20, 11));
  EXPECT_EQ(s.report.find("NaN"), std::string::npos);
}

TEST(Bidirectional, SurfaceAlbedoMustLieWithinZeroAndOne) {
  // A white surface (a BRDF of 1 everywhere, through four models and the
  // measured tables) runs; an albedo above 1 or below 0, measured or from a
  // model's parameters, is refused at record 12.
  struct Case {
    std::string ground;
    const char* refusal;  // empty when the deck runs
  };
  const Case cases[] = {
      {"0\n1\n4\n0 0 0 1\n", ""},
      {"0\n1\n3\n1 0 0\n", ""},
      {"0\n1\n5\n1 1\n", ""},
      {"0\n1\n10\n1 0 0\n", ""},
      {constant_measured_brdf("1"), ""},
      {constant_measured_brdf("1.2"), "BRDF model 0 give a surface albedo of 1.2,"},
      {"0\n1\n4\n0 0 0 1.01\n", "BRDF model 4 give a surface albedo of 1.01"},
      {"0\n1\n10\n-0.3 0 0\n", "the surface would reflect less than nothing"},
  };
  for (const Case& c : cases) {
    const auto s = testing::run_deck(Deck{.ground = c.ground}.str());
    if (c.refusal[0] == '\0') {
      EXPECT_EQ(s.status, 0) << c.ground << s.errors;
    } else {
      EXPECT_EQ(s.status, 2) << c.ground;
      // Refused after the model's records, at the line of the last.
      EXPECT_EQ(s.errors.rfind("dov: input error in record 12 (BRDF model) at deck line ", 0), 0u)
          << s.errors;
      EXPECT_NE(s.errors.find(c.refusal), std::string::npos) << s.errors;
      EXPECT_EQ(s.report, "");
    }
  }
}

TEST(Bidirectional, CorrectionBeyondAWhiteGroundSaysSo) {
  // An apparent reflectance of 1000 (a radiance of 3000 likewise) needs a
  // ground reflectance above 1: no correction, one message line, and the
  // input restated in exponent form instead of a field of asterisks.
  for (const char* input : {"-1000\n", "3000\n"}) {
    const auto s = testing::run_deck(Deck{.correction = std::string("1\n") + input}.str());
    ASSERT_EQ(s.status, 0) << s.errors;
    EXPECT_NE(s.report.find("\nno atmospheric correction is possible: the measured signal exceeds "
                            "that of a white Lambertian ground under this atmosphere\n"),
              std::string::npos)
        << input;
    EXPECT_EQ(s.report.find("atmospheric correction result"), std::string::npos) << input;
    EXPECT_NE(
        s.report.find(input[0] == '-' ? "reflectance :  0.100E+04" : "[w/m2/sr/mic]  0.300E+04"),
        std::string::npos)
        << input;
    const Result r = simulate(Deck{.correction = std::string("1\n") + input}.str());
    EXPECT_EQ(run_property_violations(r), std::vector<std::string>{}) << input;
    EXPECT_FALSE(r.correction.has_value());
  }
}

}  // namespace
}  // namespace dov

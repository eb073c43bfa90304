// A bidirectional ground coupled with the sky: limits where it must reduce to
// the Lambertian ground, the ground-level sensor, and the coupled correction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "scene/correction.h"
#include "surface/brdf_source.h"
#include "tests/api/deck_test_support.h"
#include "tests/api/run_properties.h"
#include "tests/surface/brdf_test_support.h"
#include "util/constants.h"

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

// The measured tables (model 0) tabulated from a model at the run's
// geometry: the sun table holds the BRDF of the sun's light toward each
// zenith angle and relative azimuth of the table, the view table that of the
// light from each of them into the view direction.
std::string measured_tables_of(const BrdfModel& model, float mu_s, float mu_v, float albedo,
                               float obs) {
  const float zenith[10] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 85};
  std::string t = "0\n1\n0\n";
  char value[64];
  for (int table = 0; table < 2; ++table) {
    for (int k = 0; k <= 12; ++k) {
      const float az = 30.0f * static_cast<float>(k) * pi / 180.0f;
      for (float z : zenith) {
        const float mu = std::cos(z * pi / 180.0f);
        const float f = table == 0 ? testing::brdf_at(model, mu_s, mu, az)
                                   : testing::brdf_at(model, mu, mu_v, az);
        std::snprintf(value, sizeof value, z == 0 ? "%.9g" : " %.9g", static_cast<double>(f));
        t += value;
      }
      t += "\n";
    }
  }
  std::snprintf(value, sizeof value, "%.9g\n%.9g\n", static_cast<double>(albedo),
                static_cast<double>(obs));
  return t + value;
}

TEST(Bidirectional, MeasuredTablesOfAModelGiveThatModelsResults) {
  // Hapke (reciprocal) and Pinty-Verstraete (not). Read at the Gauss
  // azimuths without the relative azimuth, the Hapke tables gave a robar of
  // 0.0446 for 0.0373 and an apparent reflectance 2.5 % high (the deck
  // tests/decks/brdf_measured_table_of_hapke); seen within 1e-3 (robar,
  // ropbar) and 5e-5 (apparent reflectance).
  struct Case {
    const char* geometry;
    const char* ground;
  };
  const Case cases[] = {{"0\n50 0 30 240 6 21\n", "0\n1\n1\n0.101 0.051 0.4 0.2\n"},
                        {"0\n60 0 20 90 6 21\n", "0\n1\n2\n1 1 1\n1.5 0.2 0.1 0.0\n0.9 0.1 0.0\n"}};
  for (const Case& c : cases) {
    const Deck model_deck{.geometry = c.geometry, .band = "-1\n0.55\n", .ground = c.ground};
    const auto m = band_run(model_deck.str());
    ASSERT_EQ(m.read->error, "") << c.ground;
    const dov::Run& run = *m.read->run;
    const auto model = make_brdf_model(run.cfg.brdf_model, run.cfg.brdf, 0.0f);
    const BidirectionalGround& g = run.bidirectional;
    Deck table_deck = model_deck;
    table_deck.ground =
        measured_tables_of(*model, run.derived.mu_s, run.derived.mu_v, g.products.brdf_albedo,
                           g.products.brdf_obs_spectrum(run.cfg.first_step));
    const auto t = band_run(table_deck.str());
    ASSERT_EQ(t.read->error, "") << c.ground;
    const BidirectionalGround& h = t.read->run->bidirectional;
    EXPECT_NEAR(h.robar, g.robar, 2e-3f * g.robar) << c.ground;
    EXPECT_NEAR(h.ropbar, g.ropbar, 2e-3f * g.ropbar) << c.ground;
    EXPECT_NEAR(t.results.toa_refl, m.results.toa_refl, 2e-4f * m.results.toa_refl) << c.ground;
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
  // A Roujean ground and a Pinty-Verstraete canopy (not reciprocal, its sky
  // coupled in the light's direction of travel): the Lambertian inversion
  // misses the BRDF in the view direction, the coupled one finds it.
  for (const char* ground :
       {"0\n1\n3\n0.1 0.05 0.3\n", "0\n1\n2\n1 1 1\n1.5 0.2 0.1 0.0\n0.9 0.1 0.0\n"}) {
    const auto b = band_run(Deck{.geometry = "0\n60 0 20 90 6 21\n", .ground = ground}.str());
    ASSERT_EQ(b.read->error, "") << ground;
    const dov::Run& run = *b.read->run;
    const BidirectionalGround& g = run.bidirectional;
    const float rodir = g.products.brdf_obs_spectrum(run.cfg.first_step);
    const BrdfCoupling coupling{g.products.brdf_sun_grid(25, 1), g.products.brdf_albedo,
                                g.sun_coupling_sum / g.sun_norm_sum,
                                g.view_coupling_sum / g.view_norm_sum};
    const Correction c =
        correct(-b.results.toa_refl, b.results, run.derived.mu_s, run.derived.mu_v, &coupling);
    ASSERT_TRUE(c.brdf_solved) << ground;
    EXPECT_NEAR(c.acr_brdf, rodir, 1e-4f * rodir) << ground;
    EXPECT_GT(std::fabs(c.acr_lamb - rodir), 10.0f * std::fabs(c.acr_brdf - rodir)) << ground;
  }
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

TEST(Bidirectional, GlintBeyondAWhiteGroundIsCorrectedByItsBrdf) {
  // The ocean's glint under a wind of 0.5 m/s, seen in the specular
  // direction (the view azimuth 180 degrees from the sun's), gives an apparent
  // reflectance above 1: no Lambertian ground gives it, while the coupled
  // inversion of the run's own signal finds the glint's BRDF (2.38). Only
  // the Lambertian part is refused.
  Deck glint{.geometry = "0\n40 0 40 180 7 15\n", .ground = "0\n1\n6\n0.5 0 34.3 0\n"};
  const Result forward = simulate(glint.str());
  ASSERT_EQ(forward.status, Status::completed) << forward.message;
  const double refl = forward.results->apparent_reflectance;
  ASSERT_GT(refl, 1.0);
  glint.correction = "0\n" + std::to_string(-refl) + "\n";
  const Result k = simulate(glint.str());
  ASSERT_EQ(k.status, Status::completed) << k.message;
  for (const std::string& v : run_property_violations(k)) ADD_FAILURE() << v;
  ASSERT_TRUE(k.correction);
  EXPECT_FALSE(k.correction->lambertian_solved);
  EXPECT_GT(k.correction->lambertian_reflectance, 1.0);
  ASSERT_TRUE(k.correction->brdf_solved);
  const double rodir = *k.conditions->ground.brdf->rodir;
  EXPECT_GT(rodir, 2.0);
  EXPECT_NEAR(k.correction->brdf_reflectance, rodir, 1e-3 * rodir);
  EXPECT_TRUE(k.messages.empty());
  EXPECT_NE(k.report.find("*       Lambertian case :    no solution      "), std::string::npos);
  EXPECT_NE(k.report.find("*       no Lambertian solution: the signal exceeds that of a white "
                          "ground     *\n"),
            std::string::npos);
  EXPECT_EQ(k.report.find("no atmospheric correction is possible"), std::string::npos);

  // An apparent reflectance of 40 would need a glint of surface albedo
  // above 1 (it is 0.07 for a BRDF of 2.38): neither part has a solution,
  // and the correction is refused.
  glint.correction = "0\n-40\n";
  const auto s = testing::run_deck(glint.str());
  EXPECT_NE(s.report.find("\nno atmospheric correction is possible: the measured signal exceeds "
                          "that of a white Lambertian ground under this atmosphere\n"),
            std::string::npos);
  EXPECT_EQ(s.report.find("atmospheric correction result"), std::string::npos);
}

TEST(Bidirectional, SurfaceAlbedoMustLieWithinZeroAndOne) {
  // A white surface (a BRDF of 1 everywhere, through four models and the
  // measured tables) runs; an albedo above 1 (for Hapke's model above 1.015)
  // or below 0, measured or from a model's parameters, is refused at record
  // 12.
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
      // Hapke's white isotropic surface gets 1.0136 from its approximate H
      // function, which is allowed up to 1.015 (1.01 above is refused for
      // Walthall); a backscattering phase function goes beyond.
      {"0\n1\n1\n1 0 0 0.2\n", ""},
      {"0\n1\n1\n1 -0.05 0 0.2\n",
       "BRDF model 1 give a surface albedo of 1.02528, beyond the 1.015"},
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

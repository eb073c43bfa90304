// The limits that keep a run within the conservation of energy: the total
// optical depth at every wavelength a band reaches, and the slant depth of
// the sun's beam through the atmosphere; within them a white ground under a
// conservative atmosphere sends back the light it receives.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "util/gauss.h"
#include "dov/dov.h"
#include "tests/api/deck_test_support.h"
#include "util/offset_array.h"

namespace dov::testing {
namespace {

// Molecules alone (no gas) over a Lambertian ground of reflectance g, seen
// from a satellite at one wavelength.
std::string molecular_deck(double sun, double view, double azimuth, double wl, double g) {
  return "0\n" + std::to_string(sun) + " 0 " + std::to_string(view) + " " +
         std::to_string(azimuth) + " 7 1\n0\n0\n-1\n0\n-1000\n-1\n" + std::to_string(wl) +
         "\n0\n0\n0\n" + std::to_string(g) + "\n-1\n";
}

// The plane albedo of the scene: its apparent reflectance over the view
// hemisphere, (1 / pi) integral of r mu dmu dphi (8 Gauss cosines, 8 Gauss
// azimuths on 0..pi, the mirror half by symmetry).
double plane_albedo(double sun, double wl, double g, Precision precision) {
  DynOffsetArray<float> mu(1, 8), wmu(1, 8), phi(1, 8), wphi(1, 8);
  gauss(0.0f, 1.0f, mu, wmu, 8);
  gauss(0.0f, 180.0f, phi, wphi, 8);
  double sum = 0.0;
  for (int i = 1; i <= 8; ++i) {
    const double view = std::acos(static_cast<double>(mu(i))) * 180.0 / 3.14159265358979;
    for (int k = 1; k <= 8; ++k) {
      const Result r = simulate(molecular_deck(sun, view, phi(k), wl, g),
                                Options{.threads = 1, .precision = precision});
      EXPECT_EQ(r.status, Status::completed) << r.message;
      if (!r.results) return 0.0;
      sum += static_cast<double>(wmu(i)) * mu(i) * wphi(k) * 3.14159265358979 / 180.0 *
             r.results->apparent_reflectance;
    }
  }
  return 2.0 * sum / 3.14159265358979;
}

// A white ground under molecules sends back all it receives, from the
// shortest wavelength a band may reach at sea level (0.2675 um, a molecular
// depth of 2) through the ultraviolet wavelengths the solvers add below
// 0.35 um and between them, with the sun up to its limit (a slant depth of
// 11: 86.7 degrees at 0.35 um, 5.2 times the depth at 0.55 um); the
// directional reflectance itself exceeds 1 in places (1.09 at sun 30, view
// 30). Before the ultraviolet wavelengths the plane albedo was 1.59 at
// 0.27 um and 1.19 at 0.30; before the closed molecular transmittances gave
// way to the solved ones along slant paths, 1.014 at sun 75 and 1.044 at
// 86.5 (0.35 um).
TEST(EnergyLimits, WhiteGroundUnderMoleculesReflectsWhatItReceives) {
  struct Case {
    double sun, wl;
    Precision precision;
  };
  for (const Case& c : {Case{30, 0.2675, Precision::standard}, Case{30, 0.285, Precision::standard},
                        Case{60, 0.30, Precision::standard}, Case{30, 0.335, Precision::standard},
                        Case{30, 0.3475, Precision::standard}, Case{30, 0.35, Precision::standard},
                        Case{75, 0.35, Precision::standard}, Case{80, 0.35, Precision::standard},
                        Case{86.5, 0.35, Precision::standard}, Case{30, 0.55, Precision::standard},
                        Case{86.5, 0.55, Precision::standard}, Case{30, 0.2675, Precision::precise},
                        Case{86.5, 0.35, Precision::precise}, Case{89, 0.35, Precision::precise}}) {
    EXPECT_NEAR(plane_albedo(c.sun, c.wl, 1.0, c.precision), 1.0, 0.01)
        << "sun " << c.sun << ", " << c.wl << " um";
  }
}

struct LimitCase {
  const char* what;
  std::string deck;
  Precision precision;
  const char* refusal;  // a part of the message, or "" for a completed run
};

class Limit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(Limit, RefusesBeyondAndRunsWithin) {
  ScratchDir scratch;
  const LimitCase& c = GetParam();
  const Result r = simulate(c.deck, Options{.threads = 1, .precision = c.precision});
  if (std::string(c.refusal).empty()) {
    EXPECT_EQ(r.status, Status::completed) << r.message;
  } else {
    EXPECT_EQ(r.status, Status::input_error);
    EXPECT_NE(r.message.find(c.refusal), std::string::npos) << r.message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EnergyLimits, Limit,
    ::testing::Values(LimitCase{"0.25 um under molecules", molecular_deck(30, 0, 0, 0.25, 1.0),
                                Precision::standard,
                                "record 8 (wavelength) at deck line 9: the optical depth of "
                                "molecules and aerosol at 0.25 um"},
                      LimitCase{"0.2675 um under molecules", molecular_deck(30, 0, 0, 0.2675, 1.0),
                                Precision::standard, ""},
                      LimitCase{"a band from 0.25 um under the continental aerosol",
                                Deck{.band = "0\n0.25 0.4\n"}.str(), Precision::standard,
                                "record 8 (band limits) at deck line 9: the optical depth of "
                                "molecules and aerosol at 0.25 um "
                                "would be 3.16 (aod550 0.235)"},
                      LimitCase{"sun at 87 degrees under molecules at 0.35 um",
                                molecular_deck(87, 0, 0, 0.35, 0.2), Precision::standard,
                                "record 2 (user geometry) at deck line 2: a sun at 87 degrees "
                                "sends its beam through a slant "
                                "optical depth of 12"},
                      LimitCase{"sun at 86.5 degrees under molecules at 0.35 um",
                                molecular_deck(86.5, 0, 0, 0.35, 0.2), Precision::standard, ""},
                      LimitCase{"the same at 89 degrees, precise numerics (a slant depth of 36)",
                                molecular_deck(89, 0, 0, 0.35, 0.2), Precision::precise, ""},
                      LimitCase{"the same at 89.9 degrees, precise numerics",
                                molecular_deck(89.9, 0, 0, 0.35, 0.2), Precision::precise,
                                "above 55, the largest"},
                      LimitCase{"sun at 89.9 degrees, sensor on the ground",
                                Deck{.geometry = "0\n89.9 0 20 90 6 21\n", .sensor = "0\n"}.str(),
                                Precision::standard, ""},
                      LimitCase{"view at 89.99 degrees", molecular_deck(30, 89.99, 0, 0.35, 0.2),
                                Precision::standard, ""}),
    [](const ::testing::TestParamInfo<LimitCase>& info) {
      return "case_" + std::to_string(info.index);
    });

}  // namespace
}  // namespace dov::testing

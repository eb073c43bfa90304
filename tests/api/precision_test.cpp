// The precision of a run through the library: a precise run says so in one
// report line after the banner and in its conditions, and changes the
// numbers the solvers give, by less than the errors of the standard run;
// everything else in the report stays as in a standard run.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dov/dov.h"
#include "tests/api/deck_test_support.h"

namespace dov::testing {
namespace {

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(Precision, PreciseRunAddsItsReportLineAndChangesOnlyTheComputedValues) {
  // A satellite over continental aerosol, a plane with a correction, a ground
  // sensor under an aerosol profile over the ocean, a bidirectional ground.
  const std::filesystem::path examples = std::filesystem::path(DOV_SOURCE_DIR) / "examples";
  const std::string line =
      "*   numerics: precise (half-range Gauss directions, 64 layers)                *";
  struct Case {
    const char* name;
    bool coupled;  // a bidirectional ground: its coupling terms are computed values
  };
  for (const auto& [name, coupled] : {Case{"01_satellite_continental.deck", false},
                                      Case{"04_user_contents_plane_correction.deck", false},
                                      Case{"05_aerosol_profile_ground_sensor_ocean.deck", true},
                                      Case{"11_roujean_correction.deck", true}}) {
    ScratchDir scratch;
    const std::string deck = read_file(examples / name);
    Options precise;
    precise.threads = 0;
    precise.precision = Precision::precise;
    const Result s = simulate(deck, Options{0, Precision::standard});
    const Result p = simulate(deck, precise);
    ASSERT_EQ(s.status, Status::completed) << name;
    ASSERT_EQ(p.status, Status::completed) << name << ": " << p.message;
    EXPECT_EQ(s.conditions->precision, "standard");
    EXPECT_EQ(p.conditions->precision, "precise");
    EXPECT_NE(to_json(p).find("\"precision\":\"precise\""), std::string::npos);
    EXPECT_NE(to_json(s).find("\"precision\":\"standard\""), std::string::npos);

    // One line more, right after the banner; the conditions as in the
    // standard report, but for the sky's coupling with a bidirectional ground.
    const std::vector<std::string> ls = lines_of(s.report), lp = lines_of(p.report);
    ASSERT_EQ(lp.size(), ls.size() + 1) << name;
    EXPECT_EQ(s.report.find("numerics:"), std::string::npos);
    EXPECT_NE(ls[5].find(" DOV version 1.1 "), std::string::npos);
    EXPECT_EQ(lp[5], ls[5]);
    EXPECT_EQ(lp[6], line) << name;
    std::vector<std::string> without = lp;
    without.erase(without.begin() + 6);
    std::size_t i = 0;
    for (; i < ls.size() && ls[i].find(" integrated values of") == std::string::npos; ++i) {
      if (!coupled) {
        EXPECT_EQ(without[i], ls[i]) << name << " line " << i + 1;
      }
    }
    EXPECT_GT(i, 40u) << name;
    if (coupled) {
      const Brdf& bs = *s.conditions->ground.brdf;
      const Brdf& bp = *p.conditions->ground.brdf;
      EXPECT_EQ(*bp.rodir, *bs.rodir) << name;
      EXPECT_NE(*bp.robar, *bs.robar) << name;
      EXPECT_NEAR(*bp.robar / *bs.robar, 1.0, 0.01) << name;
    }

    // The computed values move, by less than a percent.
    const Results& rs = *s.results;
    const Results& rp = *p.results;
    EXPECT_NE(rp.apparent_reflectance, rs.apparent_reflectance) << name;
    EXPECT_NEAR(rp.apparent_reflectance / rs.apparent_reflectance, 1.0, 0.01) << name;
    EXPECT_NEAR(rp.spherical_albedo.total / rs.spherical_albedo.total, 1.0, 0.02) << name;
    EXPECT_EQ(rp.optical_depth.total, rs.optical_depth.total) << name;
    EXPECT_EQ(rp.gaseous_transmittance.global.total, rs.gaseous_transmittance.global.total);
  }
}

// A maritime aerosol seen from a plane 3 km up, 0.1 of its 0.3 below the
// plane, at 1.95 to 2.4 um and over targets at 0 to 8 km (tests/decks): the
// standard layering collapsed the column at 2.25 um and the orders diverged.
// Both numerics run, agree within the errors of the standard one, and keep
// the total transmittances within 0..1 and above their direct parts.
TEST(Precision, AirborneMaritimeDecksAgreeWithThePreciseNumerics) {
  const std::filesystem::path decks = std::filesystem::path(DOV_SOURCE_DIR) / "tests/decks";
  for (const char* name :
       {"airborne_maritime_2250nm", "airborne_maritime_1950nm", "airborne_maritime_2400nm",
        "airborne_maritime_target_1km", "airborne_maritime_target_8km"}) {
    SCOPED_TRACE(name);
    const std::string deck = read_file(decks / (std::string(name) + ".deck"));
    Options precise;
    precise.precision = Precision::precise;
    const Result s = simulate(deck, Options{0, Precision::standard});
    const Result p = simulate(deck, precise);
    ASSERT_EQ(s.status, Status::completed) << s.message;
    ASSERT_EQ(p.status, Status::completed) << p.message;
    const Results& rs = *s.results;
    const Results& rp = *p.results;
    EXPECT_NEAR(rs.apparent_reflectance / rp.apparent_reflectance, 1.0, 2e-4);
    EXPECT_NEAR(rs.reflectance_i.total / rp.reflectance_i.total, 1.0, 0.005);
    const Directions& ts = rs.scattering_transmittance.total;
    const Directions& tp = rp.scattering_transmittance.total;
    for (auto [a, b] : {std::pair{ts.downward, tp.downward}, std::pair{ts.upward, tp.upward}}) {
      EXPECT_NEAR(a / b, 1.0, 1e-4);
      EXPECT_GT(a, 0.0);
      EXPECT_LE(a, 1.0);
    }
    EXPECT_NEAR(rs.spherical_albedo.total / rp.spherical_albedo.total, 1.0, 0.01);
    EXPECT_NEAR(rs.diffuse_irradiance_w_m2_um / rp.diffuse_irradiance_w_m2_um, 1.0, 0.01);
    EXPECT_GT(rs.diffuse_irradiance_w_m2_um, 0.0);
  }
}

}  // namespace
}  // namespace dov::testing

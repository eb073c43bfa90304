#include "output/report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "output/scene_names.h"
#include "scene/band_results.h"
#include "scene/spectral_loop.h"
#include "tests/api/deck_test_support.h"

namespace dov {
namespace {

namespace fs = std::filesystem;
using testing::Deck;
using testing::read_deck;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Every report line is framed ("*" in columns 1 and 79), a rule of 79
// asterisks, empty, or the one line holding a single blank.
void expect_framed(const std::string& report, const std::string& what) {
  int line_no = 0;
  for (const std::string& l : lines_of(report)) {
    ++line_no;
    if (l.empty() || l == " " || l == "*") continue;
    EXPECT_EQ(l.size(), 79u) << what << " line " << line_no << ": [" << l << "]";
    EXPECT_EQ(l.front(), '*') << what << " line " << line_no << ": [" << l << "]";
    EXPECT_EQ(l.back(), '*') << what << " line " << line_no << ": [" << l << "]";
  }
}

std::string conditions_of(const std::string& deck) {
  auto r = read_deck(deck);
  EXPECT_EQ(r->error, "");
  std::ostringstream os;
  dov::Run& run = *r->run;
  Report report(os);
  run.report = report;
  write_conditions(run, scene_names(run));
  return os.str();
}

TEST(Report, ConditionsOfEveryExampleAreFramed) {
  for (const auto& entry : fs::directory_iterator(fs::path(DOV_SOURCE_DIR) / "examples")) {
    if (entry.path().extension() != ".deck") continue;
    std::ifstream in(entry.path());
    std::stringstream ss;
    ss << in.rdbuf();
    expect_framed(conditions_of(ss.str()), entry.path().filename().string());
  }
}

TEST(Report, ResultsBlockIsFramed) {
  auto r = read_deck(Deck{}.str());
  std::ostringstream os;
  r->run->report = Report(os);
  BandResults res;
  res.toa_refl = 0.1234567f;
  res.tau.ray = 0.0972f;
  res.pol_degree.tot = 45.5f;
  write_results(*r->run, res);
  expect_framed(os.str(), "results");
  EXPECT_NE(os.str().find("*       apparent reflectance  0.1234567"), std::string::npos);
  EXPECT_NE(os.str().find("*      optical depth total:     0.09720"), std::string::npos);
  EXPECT_NE(os.str().find("\n \n\n\n\n\n"), std::string::npos);
}

// The spectral loop holds the lines its models write in a step of the step
// table (band code -2), and the report writes them before that step's row,
// as they came: here the gases' zenith angle error, twice a step; then the
// lines of a step the run stopped in. Other band codes hold nothing.
TEST(Report, StepTableWritesTheModelsLinesBeforeTheRowOfTheirStep) {
  const std::string error = "Error on zenithal angle ( near 90 deg )";
  for (const char* band : {"-2\n0.70 0.705\n", "-1\n0.70\n"}) {
    auto r = read_deck(Deck{.band = band}.str(), true);
    ASSERT_TRUE(r->completed) << r->error;
    dov::Run& run = *r->run;
    run.derived.mu_v = 0.0f;  // a view at the horizon: the gases refuse it
    std::ostringstream os;
    run.report = Report(os);
    StepTable steps;
    spectral_loop(run, *r->solution, steps);
    if (run.cfg.band_code == -1) {
      EXPECT_TRUE(steps.rows.empty());
      EXPECT_EQ(run.report.messages(), std::vector<std::string>(2, error));
      write_step_table(run, steps);
      EXPECT_EQ(os.str(), error + "\n" + error + "\n");
      continue;
    }
    EXPECT_TRUE(os.str().empty()) << os.str();
    steps.pending.write_line("stopped in the fourth step");
    write_step_table(run, steps);
    const std::vector<std::string> lines = lines_of(os.str());
    ASSERT_EQ(steps.rows.size(), 3u);
    ASSERT_EQ(lines.size(), 3u + 3u * 3u + 1u) << os.str();
    EXPECT_EQ(lines[0].rfind("* wave   total", 0), 0u) << lines[0];
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(lines[3 + 3 * k], error);
      EXPECT_EQ(lines[4 + 3 * k], error);
      EXPECT_EQ(lines[5 + 3 * k].rfind("*" + format_f(6, 4, steps.rows[k].wl), 0), 0u)
          << lines[5 + 3 * k];
    }
    EXPECT_EQ(lines.back(), "stopped in the fourth step");
    EXPECT_EQ(run.report.messages().size(), 7u);
  }
}

TEST(Report, UserGeometryShowsMonthAndDayOnly) {
  const std::string text = conditions_of(Deck{}.str());
  EXPECT_NE(text.find("*   month:  6 day :  21"), std::string::npos) << text;
  EXPECT_EQ(text.find("universal time"), std::string::npos);
  EXPECT_NE(text.find(" DOV version 1.1 "), std::string::npos);
}

TEST(Report, AzimuthDifferenceIsPrintedWithinOneTurn) {
  // |view - sun| reaches 720 degrees for user azimuths of opposite signs and
  // 540 for the AVHRR orbit's view azimuth (-180 .. 180) against the sun's
  // (0 .. 360); the report prints the same direction within 0 .. 360, as the
  // run takes the relative azimuth in radians (it printed 369.00 and 411.72).
  struct Case {
    const char* geometry;
    const char* line;
  };
  const Case cases[] = {
      {"0\n30 10 20 -359 6 21\n",
       "*   scattering angle:    169.33 deg  azimuthal angle difference:   9.00 deg   *"},
      {"4\n6 15 9.5 1900 -100.0 8.5\n",
       "*   scattering angle:    134.90 deg  azimuthal angle difference:  51.72 deg   *"},
      {"0\n30 350 20 -10 6 21\n",
       "*   scattering angle:    170.00 deg  azimuthal angle difference: 360.00 deg   *"},
  };
  for (const Case& c : cases) {
    const std::string text = conditions_of(Deck{.geometry = c.geometry}.str());
    EXPECT_NE(text.find(std::string(c.line) + "\n"), std::string::npos) << c.geometry << text;
  }
}

TEST(Report, AerosolAmountLines) {
  const std::string none = conditions_of(Deck{.aerosol = "0\n"}.str());
  EXPECT_NE(none.find("no aerosols computed"), std::string::npos);
  EXPECT_EQ(none.find("visibility"), std::string::npos);
  EXPECT_EQ(none.find("opt. thick."), std::string::npos);

  const std::string depth = conditions_of(Deck{.amount = "0\n0.2\n"}.str());
  // A given depth still has a (derived) visibility above 1e-6: the visibility line.
  EXPECT_NE(depth.find(" visibility :"), std::string::npos);

  const std::string profile =
      conditions_of(Deck{.aerosol = "-1\n2\n1 0.2 1\n2 0.1 2\n", .amount = ""}.str());
  EXPECT_NE(profile.find("user-defined aerosol profile: 2 layers"), std::string::npos) << profile;
  EXPECT_NE(profile.find("*                1        1.0             0.200                Maritime"),
            std::string::npos)
      << profile;
  EXPECT_EQ(profile.find("visibility"), std::string::npos);
}

std::string junge_deck(const std::string& save) {
  std::string re, im;
  for (int l = 0; l < 20; ++l) {
    re += "1.5 ";
    im += "0.01 ";
  }
  return Deck{.aerosol = "10\n0.1 2\n4.0\n" + re + "\n" + im + "\n" + save}.str();
}

TEST(Report, MieResultsFileIsNamedAndReadBack) {
  // A Mie run saves its results; a second run reads them by name. The report
  // prints the name cut to 30 columns, or right-justified in them.
  testing::ScratchDir scratch;
  const std::string base(40, 'n');
  auto saved = testing::read_deck_here(junge_deck("1\n" + base + "\n"));
  ASSERT_EQ(saved->error, "");
  ASSERT_TRUE(fs::exists(base + ".mie"));
  auto text = [](testing::ReadResult& r) {
    write_conditions(*r.run, scene_names(*r.run));
    return r.report.str();
  };
  EXPECT_NE(text(*saved).find(" results saved into the file:"), std::string::npos);

  auto read_back = testing::read_deck_here(Deck{.aerosol = "12\n" + base + ".mie\n"}.str());
  ASSERT_EQ(read_back->error, "");
  EXPECT_EQ(read_back->run->num_quad.n_quad, 83);
  for (int l = 1; l <= 20; ++l) {
    EXPECT_NEAR(read_back->run->dovi_aer.aer_ext(l), saved->run->dovi_aer.aer_ext(l),
                1e-3 * saved->run->dovi_aer.aer_ext(l));
  }
  const std::string long_name = text(*read_back);
  EXPECT_NE(long_name.find("*" + std::string(20, ' ') + std::string(30, 'n') + " "),
            std::string::npos);

  fs::rename(base + ".mie", "ab.mie");
  auto short_name = testing::read_deck_here(Deck{.aerosol = "12\nab.mie\n"}.str());
  ASSERT_EQ(short_name->error, "");
  EXPECT_NE(text(*short_name).find("*" + std::string(20 + 24, ' ') + "ab.mie"), std::string::npos);
}

TEST(Report, MissingMieFileIsAnInputError) {
  testing::ScratchDir scratch;
  auto r = testing::read_deck_here(Deck{.aerosol = "12\nnot_there.mie\n"}.str());
  EXPECT_NE(r->error.find("not_there.mie"), std::string::npos) << r->error;
}

TEST(Report, GroundSensorPrintsThePlaneSection) {
  const std::string text = conditions_of(Deck{.sensor = "0\n"}.str());
  EXPECT_NE(text.find(" plane simulation description "), std::string::npos);
  EXPECT_NE(text.find(" plane  altitude absolute [km]  0.000"), std::string::npos);
  const std::string satellite = conditions_of(Deck{}.str());
  EXPECT_EQ(satellite.find(" plane simulation description "), std::string::npos);
}

}  // namespace
}  // namespace dov

// The library API: runs on many threads at once give the results of the same
// runs one after another; every way a run ends has its status. (The golden
// corpus checks the reports and the values of simulate.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dov/dov.h"
#include "tests/api/deck_test_support.h"
#include "tests/output/report_values.h"

namespace dov::testing {
namespace {

const std::filesystem::path source_dir(DOV_SOURCE_DIR);

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sixteen decks of different kinds (sensors, aerosol models with a Mie
// table, BRDF models, polarization, a correction, a step table, satellite
// modes), cheap enough to run many times over.
std::vector<std::string> concurrent_decks() {
  std::vector<std::string> decks;
  for (const char* name :
       {"sensor_ground", "ex09_first_order_measured_brdf", "aer_none", "brdf0_measured",
        "brdf9_kuusk_ground_sensor", "sun_at_zenith", "ex10_stratospheric_sunglint_polarization",
        "mode3_goes_west", "aer_desert", "brdf6_ocean", "mode1_meteosat", "band_step_table",
        "mie_sunphoto", "sensor_plane_columns", "ground_inhomogeneous",
        "correction_radiance_brdf"}) {
    decks.push_back(read_file(source_dir / "tests/golden" / (std::string(name) + ".deck")));
  }
  return decks;
}

TEST(Api, ConcurrentRunsGiveTheSequentialResults) {
  ScratchDir scratch;
  const std::vector<std::string> decks = concurrent_decks();
  std::vector<std::string> expected;
  for (const std::string& d : decks)
    expected.push_back(to_json(simulate(d, Options{.threads = 0})));

  constexpr int n_threads = 8;
  constexpr int rounds = 2;
  std::vector<std::vector<std::string>> got(n_threads);
  std::vector<std::thread> pool;
  for (int t = 0; t < n_threads; ++t) {
    pool.emplace_back([&, t]() {
      for (int round = 0; round < rounds; ++round) {
        // Each thread starts at its own deck, so that different decks overlap;
        // odd threads also spread each run over two threads of its own.
        for (std::size_t k = 0; k < decks.size(); k += n_threads) {
          const std::size_t i = (k + static_cast<std::size_t>(t) + round) % decks.size();
          Options options;
          options.threads = t % 2 == 1 ? 2 : 1;
          got[t].push_back(std::to_string(i) + "\n" + to_json(simulate(decks[i], options)));
        }
      }
    });
  }
  for (auto& th : pool) th.join();
  for (int t = 0; t < n_threads; ++t) {
    for (const std::string& g : got[t]) {
      const std::size_t nl = g.find('\n');
      const std::size_t i = std::stoul(g.substr(0, nl));
      EXPECT_TRUE(g.compare(nl + 1, std::string::npos, expected[i]) == 0)
          << "thread " << t << ", deck " << i;
    }
  }
}

// Text left after a record's values is not read. A warning goes to
// `messages` (before the report's own lines) when it begins with a number,
// and for text after the last record; the report is that of the values read.
TEST(Api, DeckWarningsGoToMessagesAndLeaveTheReport) {
  const Deck clean;
  const Result base = simulate(clean.str());
  ASSERT_EQ(base.status, Status::completed);
  struct Case {
    const char* what;
    Deck deck;
    std::string warning;  // "" for none
  };
  const Case cases[] = {
      {"a comment", Deck{.amount = "23 (visibility in km)\n"}, ""},
      {"a word", Deck{.amount = "23 km\n"}, ""},
      {"a trailing comma", Deck{.amount = "23,\n"}, ""},
      {"a second value", Deck{.amount = "23 5\n"},
       "warning: deck line 5: \"5\" after the values of record 5 (visibility) is not read"},
      {"a signed one", Deck{.amount = "23 -.5\n"}, "\"-.5\" after the values of record 5"},
      {"the decimal comma", Deck{.amount = "23,5\n"},
       "\",5\" after the values of record 5 (visibility) is not read (a comma separates two "
       "values; a decimal number takes a point)"},
      {"a second deck", Deck{.polarization = "0\n" + clean.str()},
       "warning: deck line 16: the text after the deck's last record, record 14 (surface "
       "polarization) on deck line 15, is not read, from this line on (it begins \"0\")"},
      {"blank lines after the deck", Deck{.polarization = "0 ! none\n\n  \n"}, ""},
  };
  for (const Case& c : cases) {
    const Result r = simulate(c.deck.str());
    ASSERT_EQ(r.status, Status::completed) << c.what << r.message;
    EXPECT_EQ(r.report, base.report) << c.what;
    if (c.warning.empty()) {
      EXPECT_TRUE(r.messages.empty()) << c.what << r.messages.front();
    } else {
      ASSERT_EQ(r.messages.size(), 1u) << c.what;
      EXPECT_NE(r.messages[0].find(c.warning), std::string::npos) << c.what << r.messages[0];
      EXPECT_NE(to_json(r).find("\"messages\":[\"warning: deck line "), std::string::npos);
    }
  }

  // A warning is kept with an error: here the left-over value was meant
  // for the record.
  const Result bad = simulate(Deck{.amount = "0,25\n"}.str());
  EXPECT_EQ(bad.status, Status::input_error);
  ASSERT_FALSE(bad.messages.empty());
  EXPECT_EQ(bad.messages[0].rfind("warning: deck line 5: \",25\"", 0), 0u) << bad.messages[0];

  // And with a stop, before the stop message, which stays the run's message.
  const Result stop = simulate("6\n6 21 0.0 0.0 45.0 9\n");
  EXPECT_EQ(stop.status, Status::stopped);
  EXPECT_EQ(stop.message, "The sun is not raised");
  ASSERT_EQ(stop.messages.size(), 2u);
  EXPECT_EQ(stop.messages[0].rfind("warning: deck line 2: \"9\" after the values of record 2", 0),
            0u)
      << stop.messages[0];
  EXPECT_EQ(stop.messages[1], "The sun is not raised");
}

// An aerosol profile has one model, that of its highest layer: other codes
// of lower layers are named in a warning.
TEST(Api, AerosolProfileLayersOfOtherModelsAreWarnedAbout) {
  const std::string same = Deck{.aerosol = "-1\n2\n1 0.2 2\n2 0.1 2\n", .amount = ""}.str();
  const std::string other =
      Deck{.aerosol = "-1\n3\n1 0.2 2\n1 0.1 1\n2 0.1 2\n", .amount = ""}.str();
  const Result a = simulate(same);
  ASSERT_EQ(a.status, Status::completed) << a.message;
  EXPECT_TRUE(a.messages.empty());
  const Result b = simulate(other);
  ASSERT_EQ(b.status, Status::completed) << b.message;
  EXPECT_EQ(b.messages,
            std::vector<std::string>{
                "warning: deck line 7: the aerosol profile layers have the model codes 2, 1, 2 "
                "from the ground up; every layer takes the model of the highest layer, 2"});
}

// Every input error names its record, deck line and value (snake_case, as
// docs/deck.md), also those found after the reader (the plane columns, the
// band limits, a target or plane above the top of the profile).
TEST(Api, InputErrorsNameTheirDeckLineAndField) {
  struct Case {
    const char* what;
    std::string deck;
    std::string message_part;
    std::string record, field;
    int deck_line;
  };
  const std::string plane = "-2\n";
  const Case cases[] = {
      {"a target at 300 km", Deck{.target = "-300\n"}.str(),
       "the target at 300 km is not below the top of the profile (100 km)", "6", "target_altitude",
       6},
      {"a target of -1e30 km", Deck{.target = "-1e30\n"}.str(), "the target at 1e+30 km", "6",
       "target_altitude", 6},
      {"a plane above the top", Deck{.target = "-10\n", .sensor = "-95\n-1 -1\n-1\n"}.str(),
       "is at 105 km above sea level, above the top of the profile (100 km)", "7",
       "sensor_altitude", 7},
      {"more water below the plane than above the target", Deck{.sensor = "-2\n30 0.1\n-1\n"}.str(),
       "plane_uh2o 30 g/cm2 exceeds the whole column", "7a", "plane_uh2o", 8},
      {"a band beyond 4 um", Deck{.band = "0\n0.5 4.5\n"}.str(), "wavelength bounds", "8", "wl_sup",
       9},
      {"a wavelength below 0.25 um", Deck{.band = "-1\n0.2\n"}.str(), "wavelength bounds", "8",
       "wl_mono", 9},
      {"a band without a measured response", Deck{.band = "3\n"}.str(),
       "no measured spectral response", "8", "band_code", 8},
      {"a visibility of 1e308", Deck{.amount = "1e308\n"}.str(),
       "visibility must be a 32-bit real, at most 3.40282e+38 in size, found \"1e308\"", "5",
       "visibility", 5},
      {"a band code of 1e10", Deck{.band = "9999999999\n"}.str(),
       "band_code must be an integer from -2147483648 to 2147483647", "8", "band_code", 8},
      {"a visibility in km", Deck{.amount = "x\n"}.str(), "visibility must be a number", "5",
       "visibility", 5},
      {"a Kuusk water content", Deck{.ground = "0\n1\n9\n2 0.95 45 0.3\n40 -1 1.5 1.0 0.2\n"}.str(),
       "cW", "12", "cw", 14},
      {"the ocean's wind", Deck{.ground = "0\n1\n6\n0 45 35 0.3\n"}.str(),
       "wind_speed must be above 0", "12", "wind_speed", 13},
      {"a user profile level",
       Deck{.atmosphere = "7\n" + std::string("0 1013 288 1 1e-4\n") + "1 1020 280 1 1e-4\n"}.str(),
       "level 2 at deck line 5: pressure 1020 mb is not below that of level 1", "3", "pressure_mb",
       5},
  };
  for (const Case& c : cases) {
    const Result r = simulate(c.deck);
    ASSERT_EQ(r.status, Status::input_error) << c.what;
    EXPECT_NE(r.message.find(c.message_part), std::string::npos) << c.what << ": " << r.message;
    ASSERT_TRUE(r.input_error) << c.what;
    EXPECT_EQ(r.input_error->record, c.record) << c.what << ": " << r.message;
    EXPECT_EQ(r.input_error->field, c.field) << c.what << ": " << r.message;
    EXPECT_EQ(r.input_error->deck_line, c.deck_line) << c.what << ": " << r.message;
  }
}

TEST(Api, EveryEndOfARunHasItsStatus) {
  struct Case {
    const char* what;
    std::string deck;
    Status status;
    int exit_status;
    std::string message_part;  // in the message ("" for none)
    std::optional<std::string> record, field;
    std::optional<int> deck_line;
  };
  const Case cases[] = {
      {"a month of 13", "0\n40 100 10 250 13 23\n", Status::input_error, 2,
       "month must be between 1 and 12", "2", "month", 2},
      {"a bad token", "0\n40 100 ten 250 7 23\n", Status::input_error, 2, "\"ten\"", "2",
       "view_zenith", 2},
      {"an empty deck", "", Status::input_error, 2, "the deck ends before this record", "1",
       "geom_code", 0},
      {"a total depth beyond the solvers", Deck{.amount = "0\n5.0\n"}.str(), Status::input_error, 2,
       "aod550 must be at most", "5a", "aod550", 6},
      {"the sun below the horizon", "6\n6 21 0.0 0.0 45.0\n", Status::stopped, 0,
       "The sun is not raised", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const Result r = simulate(c.deck);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.exit_status, c.exit_status) << c.what;
    if (!c.message_part.empty()) {
      EXPECT_NE(r.message.find(c.message_part), std::string::npos) << c.what << ": " << r.message;
    }
    EXPECT_FALSE(r.results) << c.what;
    if (c.status == Status::input_error) {
      ASSERT_TRUE(r.input_error) << c.what;
      EXPECT_EQ(r.input_error->record, c.record) << c.what;
      EXPECT_EQ(r.input_error->field, c.field) << c.what;
      EXPECT_EQ(r.input_error->deck_line, c.deck_line) << c.what;
      EXPECT_TRUE(r.report.empty()) << c.what;
    } else {
      EXPECT_FALSE(r.input_error) << c.what;
      EXPECT_EQ(r.messages, std::vector<std::string>{c.message_part}) << c.what;
    }
  }
}

// The run's messages are its report's unframed lines (print_error's and the
// models', every other line being framed, a rule or blank), in the order of
// the report, after the deck's warnings; a stop's message is the last of them.
TEST(Api, MessagesAreTheUnframedLinesOfTheReport) {
  auto unframed = [](const std::string& report) {
    std::vector<std::string> out;
    std::istringstream in(report);
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l[0] != '*' && l.find_first_not_of(' ') != std::string::npos) {
        out.push_back(l);
      }
    }
    return out;
  };
  struct Case {
    const char* what;
    std::string deck;
    std::size_t deck_warnings, report_messages;
  };
  const std::filesystem::path golden = source_dir / "tests" / "golden";
  const Case cases[] = {
      {"Pinty and Verstraete's options reset",
       read_file(golden / "brdf2_verstraete_option_warning.deck"), 0, 1},
      {"a sparse canopy", read_file(golden / "brdf7_iaquinta_sparse_warning.deck"), 0, 4},
      {"a step table", read_file(golden / "band_step_table.deck"), 0, 0},
      {"a stop with a deck warning", "6\n6 21 0.0 0.0 45.0 9\n", 1, 1},
      {"a deck warning", Deck{.amount = "23 5\n"}.str(), 1, 0},
  };
  for (const Case& c : cases) {
    const Result r = simulate(c.deck);
    const std::vector<std::string> lines = unframed(r.report);
    EXPECT_EQ(lines.size(), c.report_messages) << c.what;
    ASSERT_EQ(r.messages.size(), c.deck_warnings + lines.size()) << c.what;
    for (std::size_t k = 0; k < c.deck_warnings; ++k) {
      EXPECT_EQ(r.messages[k].rfind("warning: deck line ", 0), 0u) << c.what << r.messages[k];
    }
    EXPECT_TRUE(std::equal(lines.begin(), lines.end(), r.messages.begin() + c.deck_warnings))
        << c.what;
    if (r.status == Status::stopped) {
      EXPECT_EQ(r.message, lines.back().substr(lines.back().find_first_not_of(' '))) << c.what;
    } else {
      EXPECT_EQ(r.status, Status::completed) << c.what << r.message;
      EXPECT_TRUE(r.message.empty()) << c.what;
    }
  }
}

// A stream that fails under the deck reader (here a folder opened as a file,
// whose reading fails with EISDIR) is an input that cannot be read, not a
// fault of the program.
TEST(Api, DeckStreamThatFailsIsAnInputError) {
  std::ifstream folder(std::filesystem::temp_directory_path());
  std::ostringstream out, err;
  EXPECT_EQ(run_scene(folder, out, err, 1), 2);
  const std::string e = err.str();
  EXPECT_EQ(e.rfind("dov: input error: the deck could not be read: ", 0), 0u) << e;
  EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
}

TEST(Api, JsonNumbersAreTheShortestDecimalsOfTheThirtyTwoBitResults) {
  const Result r = simulate(Deck{}.str());
  ASSERT_EQ(r.status, Status::completed) << r.message;
  const std::string json = to_json(r, -1, false);
  EXPECT_EQ(json.find("\"report\""), std::string::npos);
  const std::string key = "\"apparent_reflectance\":";
  const std::size_t at = json.find(key);
  ASSERT_NE(at, std::string::npos);
  const std::string text = json.substr(at + key.size(), json.find(',', at) - at - key.size());
  // At most 9 significant digits (a float), and it reads back to the result.
  const std::size_t digits = static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; }));
  EXPECT_LE(digits, 10u) << text;
  EXPECT_EQ(std::stof(text), static_cast<float>(r.results->apparent_reflectance)) << text;
  EXPECT_EQ(std::stod(text), r.results->apparent_reflectance) << text;
}

}  // namespace
}  // namespace dov::testing

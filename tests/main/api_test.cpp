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
#include "tests/main/deck_test_support.h"
#include "tests/main/report_values.h"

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
  for (const std::string& d : decks) expected.push_back(to_json(simulate(d, Options{.threads = 0})));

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
      {"a total depth beyond the solvers", Deck{.amount = "0\n5.0\n"}.str(), Status::input_error,
       2, "aod550 must be at most", "5a", "aod550", 6},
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

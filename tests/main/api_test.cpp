// The library API: simulate gives the report of the command line byte for
// byte and the values the report prints; runs on many threads at once give
// the results of the same runs one after another; every way a run ends has
// its status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dov/dov.h"
#include "tests/main/deck_test_support.h"

namespace dov::testing {
namespace {

const std::filesystem::path source_dir(DOV_SOURCE_DIR);

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::filesystem::path> example_decks() {
  std::vector<std::filesystem::path> decks;
  for (const auto& e : std::filesystem::directory_iterator(source_dir / "examples")) {
    if (e.path().extension() == ".deck") decks.push_back(e.path());
  }
  std::sort(decks.begin(), decks.end());
  return decks;
}

// The numbers printed after `label` on the first report line holding it.
std::vector<double> printed_after(const std::string& report, const std::string& label) {
  std::istringstream in(report);
  std::string line;
  while (std::getline(in, line)) {
    const auto at = line.find(label);
    if (at == std::string::npos) continue;
    std::vector<double> out;
    const std::string rest = line.substr(at + label.size());
    static const std::regex number(R"([-+]?[0-9]*\.[0-9]+)");
    for (auto it = std::sregex_iterator(rest.begin(), rest.end(), number);
         it != std::sregex_iterator(); ++it) {
      out.push_back(std::stod(it->str()));
    }
    return out;
  }
  return {};
}

// A value agrees with its printed form when it rounds to it.
void expect_printed(const std::string& report, const std::string& label,
                    const std::vector<double>& values, int decimals, const std::string& deck) {
  const std::vector<double> printed = printed_after(report, label);
  ASSERT_GE(printed.size(), values.size()) << deck << ": " << label;
  const double half_unit = 0.5 * std::pow(10.0, -decimals) * (1.0 + 1e-6);
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_LE(std::fabs(values[i] - printed[i]), half_unit)
        << deck << ": " << label << " value " << i << " is " << values[i] << ", printed "
        << printed[i];
  }
}

std::vector<double> three(const Components& c) { return {c.rayleigh, c.aerosol, c.total}; }
std::vector<double> three(const Directions& d) { return {d.downward, d.upward, d.total}; }

TEST(Api, ExamplesGiveTheReportOfTheCommandLineAndItsValues) {
  ScratchDir scratch;  // example decks may write their ".mie" file
  for (const auto& path : example_decks()) {
    const std::string deck = read_file(path);
    const std::string name = path.filename().string();
    std::istringstream in(deck);
    std::ostringstream report, errors;
    ASSERT_EQ(run_scene(in, report, errors, 0), 0) << name;
    const Result r = simulate(deck, Options{.threads = 0});
    ASSERT_EQ(r.status, Status::completed) << name << ": " << r.message;
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.report, report.str()) << name;
    ASSERT_TRUE(r.conditions && r.results) << name;

    const Results& v = *r.results;
    const std::string& t = r.report;
    expect_printed(t, "*       apparent reflectance ", {v.apparent_reflectance}, 7, name);
    expect_printed(t, " appar. rad.(w/m2/sr/mic) ", {v.apparent_radiance_w_m2_sr_um}, 3, name);
    expect_printed(t, " wv above aerosol : ", {v.apparent_reflectance_wv_above}, 3, name);
    expect_printed(t, " app. polarized refl. ", {v.apparent_polarized_reflectance}, 4, name);
    expect_printed(t, " total polarization ratio     ", {v.polarization_ratio}, 3, name);
    expect_printed(t, "global gas. trans. :", three(v.gaseous_transmittance.global), 5, name);
    expect_printed(t, "water   \"     \"    :", three(v.gaseous_transmittance.water_vapour), 5,
                   name);
    expect_printed(t, "co      \"     \"    :", three(v.gaseous_transmittance.carbon_monoxide), 5,
                   name);
    expect_printed(t, "total  sca.   \"    :", three(v.scattering_transmittance.total), 5, name);
    expect_printed(t, "spherical albedo   :", three(v.spherical_albedo), 5, name);
    expect_printed(t, "optical depth total:", three(v.optical_depth), 5, name);
    expect_printed(t, "reflectance Q      :", three(v.reflectance_q), 5, name);
    expect_printed(t, "degree of polar.   :", three(v.degree_of_polarization_percent), 2, name);
    expect_printed(t, "sing. scat. albedo :", three(v.single_scattering_albedo), 5, name);

    const Geometry& g = r.conditions->geometry;
    expect_printed(t, " solar zenith angle:  ", {g.solar_zenith_deg}, 2, name);
    expect_printed(t, " scattering angle:    ", {g.scattering_angle_deg}, 2, name);
    const Ground& ground = r.conditions->ground;
    if (ground.brdf && ground.brdf->rodir) {
      // The line below the header "rodir robar ropbar albedo".
      const std::size_t header = t.find("     rodir    robar    ropbar    albedo ");
      ASSERT_NE(header, std::string::npos) << name;
      const std::string below = t.substr(t.find('\n', header) + 1);
      expect_printed(below, "*", {*ground.brdf->rodir, *ground.brdf->robar,
                                  *ground.brdf->ropbar, *ground.brdf->albedo}, 4, name);
    }
    if (r.conditions->correction) {
      ASSERT_TRUE(r.correction) << name;
      expect_printed(t, " Lambertian case :  ", {r.correction->lambertian_reflectance}, 5, name);
      expect_printed(t, " coefficients xa xb xc            :",
                     {r.correction->xa, r.correction->xb, r.correction->xc}, 8, name);
    }
    // The step table: one line per step, wavelength first, apparent reflectance last.
    static const std::regex step_line(R"(^\*[0-9]\.[0-9]{4} )");
    std::vector<std::vector<double>> printed_steps;
    std::istringstream lines(t);
    for (std::string line; std::getline(lines, line);) {
      if (std::regex_search(line, step_line)) printed_steps.push_back(printed_after(line, "*"));
    }
    ASSERT_EQ(printed_steps.size(), r.steps.size()) << name;
    EXPECT_EQ(r.steps.empty(), r.conditions->band.code != -2) << name;
    for (std::size_t i = 0; i < r.steps.size(); ++i) {
      ASSERT_EQ(printed_steps[i].size(), 11u) << name;
      EXPECT_NEAR(printed_steps[i][0], r.steps[i].wavelength_um, 0.5e-4 + 1e-9) << name;
      EXPECT_NEAR(printed_steps[i][6], r.steps[i].solar_irradiance_w_m2_um, 0.05 + 1e-6) << name;
      EXPECT_NEAR(printed_steps[i][10], r.steps[i].apparent_reflectance, 0.5e-4 + 1e-9) << name;
    }
  }
}

// Decks of different kinds, cheap enough to run many times over.
std::vector<std::string> concurrent_decks() {
  std::vector<std::string> decks;
  for (const auto& path : example_decks()) decks.push_back(read_file(path));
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
       2, "aod550 must be at most", "5a", std::nullopt, std::nullopt},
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

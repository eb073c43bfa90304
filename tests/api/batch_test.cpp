// A batch of scenes gives every scene exactly the result of its own run, and
// solves each distinct scattering solution once: scenes that differ only in
// their gas contents, ground, correction or in a band of the same discrete
// wavelengths share the atmospheric functions; a change of the sun, the
// aerosol amount or the discrete wavelengths solves again.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dov/dov.h"
#include "tests/api/deck_test_support.h"

namespace dov::testing {
namespace {

struct Scene {
  const char* name;
  Deck deck;
  // Scenes of one group share the atmospheric functions of their band; 0: a
  // scene that fails before its solve; -1: a scene of group 1 in another
  // view direction, relative azimuth or band, whose functions come from the
  // solve of all of group 1's views at the wavelengths of all its bands.
  int group;
  bool input_error = false;
};

// Variations of the golden decks' scenes.
Deck standard() {
  return Deck{.geometry = "0\n40 100 10 250 7 23\n",
              .atmosphere = "8\n3.0 0.35\n",
              .band = "27\n",
              .ground = "0\n0\n0\n0.25\n"};
}

Deck with(Deck d, std::string Deck::*field, std::string value) {
  d.*field = std::move(value);
  return d;
}

const Deck hapke{
    .atmosphere = "8\n2.0 0.3\n", .band = "-1\n0.68\n", .ground = "0\n1\n1\n0.101 0.051 0.4 0.2\n"};
const Deck plane_profile{.atmosphere = "8\n2.0 0.3\n",
                         .aerosol = "-1\n2\n1.0 0.2 5\n2.0 0.1 1\n",
                         .amount = "",
                         .sensor = "-2.0\n-1 -1\n-1\n",
                         .band = "0\n0.54 0.56\n"};
const Deck ground_ocean{.geometry = "0\n50.0 0.0 0.0 0.0 4 10\n",
                        .atmosphere = "8\n1.0 0.3\n",
                        .aerosol = "6\n",
                        .amount = "0\n0.2\n",
                        .sensor = "0\n",
                        .ground = "0\n1\n6\n6.0 30.0 34.3 0.5\n"};

std::vector<Scene> scenes() {
  using D = Deck;
  return {
      {"standard", standard(), 1},
      {"standard, less water vapour", with(standard(), &D::atmosphere, "8\n0.5 0.35\n"), 1},
      {"standard, more ozone", with(standard(), &D::atmosphere, "8\n3.0 0.45\n"), 1},
      {"standard, darker ground", with(standard(), &D::ground, "0\n0\n0\n0.05\n"), 1},
      {"standard, corrected", with(standard(), &D::correction, "0\n-0.1\n"), 1},
      {"standard, another sun", with(standard(), &D::geometry, "0\n50 100 10 250 7 23\n"), 2},
      // The views of one group: one solve serves them all.
      {"standard, another view", with(standard(), &D::geometry, "0\n40 100 35 250 7 23\n"), -1},
      {"standard, another azimuth", with(standard(), &D::geometry, "0\n40 100 10 170 7 23\n"), -1},
      {"standard, another view and azimuth, other gases",
       with(with(standard(), &D::geometry, "0\n40 100 55 10 7 23\n"), &D::atmosphere,
            "8\n1.0 0.25\n"),
       -1},
      {"standard, hazier", with(standard(), &D::amount, "10\n"), 3},
      // Another band: group 1's solve covers the wavelengths of both.
      {"standard, another band", with(standard(), &D::band, "28\n"), -1},
      {"standard, a band with the same discrete wavelengths",
       with(standard(), &D::band, "0\n0.56 0.75\n"), 1},
      {"standard, a bad ground", with(standard(), &D::ground, "0\n0\n0\nx\n"), 1, true},
      {"a bad deck", with(standard(), &D::atmosphere, "8\n-1 0.35\n"), 0, true},
      {"standard, another sun, a brighter ground",
       with(with(standard(), &D::geometry, "0\n50 100 10 250 7 23\n"), &D::ground,
            "0\n0\n0\n0.4\n"),
       2},
      {"Hapke", hapke, 6},
      {"Hapke, other parameters", with(hapke, &D::ground, "0\n1\n1\n0.2 0.06 0.3 0.1\n"), 6},
      {"Hapke, other gas contents", with(hapke, &D::atmosphere, "8\n1.0 0.4\n"), 6},
      {"Hapke, a wavelength between the same two", with(hapke, &D::band, "-1\n0.69\n"), 6},
      {"a plane under a profile", plane_profile, 7},
      {"a plane under a profile, other contents",
       with(plane_profile, &D::atmosphere, "8\n4.0 0.5\n"), 7},
      {"a ground sensor over the ocean", ground_ocean, 8},
      {"a ground sensor over the ocean, other contents",
       with(ground_ocean, &D::atmosphere, "8\n2.5 0.25\n"), 8},
  };
}

TEST(Batch, EverySceneIsItsOwnRunAndEachSolutionIsSolvedOnce) {
  const std::vector<Scene> cases = scenes();
  std::vector<std::string> texts;
  for (const Scene& c : cases) texts.push_back(c.deck.str());
  const std::vector<std::string_view> decks(texts.begin(), texts.end());
  BatchStats stats;
  const std::vector<Result> batch = simulate_batch(decks, Options{}, &stats);
  ASSERT_EQ(batch.size(), cases.size());
  std::set<int> groups;
  int sky_scenes = 0, from_views = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Result alone = simulate(decks[i]);
    EXPECT_EQ(to_json(batch[i]), to_json(alone)) << cases[i].name;
    EXPECT_EQ(batch[i].report, alone.report) << cases[i].name;
    EXPECT_EQ(alone.status, cases[i].input_error ? Status::input_error : Status::completed)
        << cases[i].name << ": " << alone.message;
    if (cases[i].group > 0) groups.insert(cases[i].group);
    if (cases[i].group < 0) ++from_views;
    if (alone.status == Status::completed && alone.conditions->ground.brdf) ++sky_scenes;
  }
  // One solve of group 1's views serves the scenes of every view; the other
  // groups are solved alone.
  EXPECT_EQ(stats.groups_solved, 1);
  EXPECT_EQ(stats.functions_solved, static_cast<int>(groups.size()) - 1);
  EXPECT_GE(stats.functions_from_groups, from_views);
  EXPECT_EQ(stats.functions_solved + stats.functions_reused + stats.functions_from_groups,
            static_cast<int>(cases.size()) - 1);
  // Hapke's scenes at 0.68 um share one sky, the one at 0.69 um has its own
  // (at its equivalent wavelength); the ocean's two share another.
  EXPECT_EQ(sky_scenes, 6);
  EXPECT_EQ(stats.skies_solved, 3);
  EXPECT_EQ(stats.skies_reused, 3);
}

// The same with the precise numerics (the functions on their own finer grid)
// and with a batch on several threads: each scene is its own single run on
// one thread.
TEST(Batch, PreciseNumericsAndThreads) {
  using D = Deck;
  const std::string texts[] = {standard().str(),
                               with(standard(), &D::atmosphere, "8\n0.5 0.25\n").str(), hapke.str(),
                               with(hapke, &D::atmosphere, "8\n1.0 0.4\n").str()};
  const std::vector<std::string_view> decks(std::begin(texts), std::end(texts));
  for (const Options options : {Options{.threads = 1, .precision = Precision::precise},
                                Options{.threads = 3, .precision = Precision::standard}}) {
    BatchStats stats;
    const std::vector<Result> batch = simulate_batch(decks, options, &stats);
    for (std::size_t i = 0; i < decks.size(); ++i) {
      const Result alone =
          simulate(decks[i], Options{.threads = 1, .precision = options.precision});
      EXPECT_EQ(alone.status, Status::completed) << alone.message;
      EXPECT_EQ(to_json(batch[i]), to_json(alone)) << i;
    }
    if (options.threads == 1) {
      EXPECT_EQ(stats.functions_solved, 2);
      EXPECT_EQ(stats.skies_solved, 1);
    }
  }
}

// On several threads: the scenes of one group over views, azimuths and bands,
// with a lone scene and a failing one among them, each
// its own run; the group solved once (its solver runs spread over the
// threads) for every scene of it. Also run under the thread sanitizer.
TEST(Batch, ThreadsShareOneGroupSolve) {
  using D = Deck;
  std::vector<std::string> texts;
  for (const char* geometry : {"0\n40 100 10 250 7 23\n", "0\n40 100 45 130 7 23\n"}) {
    for (const char* band : {"27\n", "28\n"}) {
      for (const char* ground : {"0\n0\n0\n0.3\n"}) {
        texts.push_back(
            with(with(with(standard(), &D::geometry, geometry), &D::band, band), &D::ground, ground)
                .str());
      }
    }
  }
  texts.push_back(with(standard(), &D::amount, "10\n").str());
  texts.push_back(with(standard(), &D::ground, "0\n0\n0\nx\n").str());
  const std::vector<std::string_view> decks(texts.begin(), texts.end());
  BatchStats stats;
  const std::vector<Result> batch = simulate_batch(decks, Options{.threads = 4}, &stats);
  for (std::size_t i = 0; i < decks.size(); ++i) {
    const Result alone = simulate(decks[i]);
    EXPECT_EQ(to_json(batch[i]), to_json(alone)) << i;
  }
  // The standard scenes' group; the lone hazier scene solves alone.
  EXPECT_EQ(stats.groups_solved, 1);
  EXPECT_EQ(stats.functions_solved, 1);
}

// A scene of a group takes the user profile and phase matrix its own last
// wavelength leaves, which a bidirectional ground's sky is solved with: a
// Hapke ground under a user aerosol profile, in two views and two bands of
// different discrete wavelengths.
TEST(Batch, AGroupGivesEachBandItsOwnProfileAndPhaseMatrix) {
  using D = Deck;
  const Deck base = with(with(plane_profile, &D::sensor, "-1000\n"), &D::ground,
                         "0\n1\n1\n0.101 0.051 0.4 0.2\n");
  std::vector<std::string> texts;
  for (const char* geometry : {"0\n40 100 10 250 7 23\n", "0\n40 100 45 130 7 23\n"}) {
    for (const char* band : {"0\n0.54 0.56\n", "0\n0.84 0.87\n"}) {
      texts.push_back(with(with(base, &D::geometry, geometry), &D::band, band).str());
    }
  }
  const std::vector<std::string_view> decks(texts.begin(), texts.end());
  BatchStats stats;
  const std::vector<Result> batch = simulate_batch(decks, Options{}, &stats);
  for (std::size_t i = 0; i < decks.size(); ++i) {
    const Result alone = simulate(decks[i]);
    EXPECT_EQ(alone.status, Status::completed) << alone.message;
    EXPECT_EQ(to_json(batch[i]), to_json(alone)) << i;
    EXPECT_EQ(batch[i].report, alone.report) << i;
  }
  EXPECT_EQ(stats.groups_solved, 1);
}

// A scene takes nothing from an earlier one but its solution: a batch in the
// reverse order gives each scene the same result.
TEST(Batch, TheOrderOfTheScenesDoesNotMatter) {
  std::vector<std::string> texts;
  for (const Scene& c : scenes()) texts.push_back(c.deck.str());
  const std::vector<std::string_view> forward(texts.begin(), texts.end());
  const std::vector<std::string_view> backward(texts.rbegin(), texts.rend());
  const std::vector<Result> a = simulate_batch(forward);
  const std::vector<Result> b = simulate_batch(backward);
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(to_json(a[i]), to_json(b[b.size() - 1 - i])) << i;
  }
}

}  // namespace
}  // namespace dov::testing

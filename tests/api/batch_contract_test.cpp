// The contract of a batch on many random scenes: every scene of
// dov::simulate_batch gives exactly its own dov::simulate, its whole JSON
// document (with the report) and its report, byte for byte, whatever the
// order of the scenes and the threads of the batch.
//
// The scenes are variations of the golden decks' base scenes (the standard
// satellite scene, Lambertian and bidirectional grounds, an aerosol profile
// under a plane, a ground sensor, the surface polarization models, the
// satellite modes). Each base scene first draws two atmospheres (sun angles,
// atmosphere model, aerosol and amount, target and sensor altitudes) and
// three directions (view angles and band); each scene takes one of each (or,
// now and then, its own) and draws what only finishes it: gas contents,
// ground, correction, polarization. Scenes thus share whole solutions, and
// suns and atmospheres across view directions and bands. Every tenth scene
// carries a fault (an input error, an out-of-range value, a sun below the
// horizon, a model's stop), which must fail alone.
//
// The draw is reproducible (a fixed seed and our own use of std::mt19937,
// whose output the standard fixes). DOV_BATCH_CONTRACT_SEED gives another
// seed and DOV_BATCH_CONTRACT_SCALE multiplies the number of scenes, for a
// longer search. Under the sanitizers and in an unoptimised build the draw is
// a quarter as large.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dov/dov.h"
#include "tests/api/deck_test_support.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define DOV_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__OPTIMIZE__)
#define DOV_TEST_SANITIZED 1
#endif

namespace dov::testing {
namespace {

#ifdef DOV_TEST_SANITIZED
constexpr double build_scale = 0.25;
#else
constexpr double build_scale = 1.0;
#endif

std::uint32_t seed() {
  const char* s = std::getenv("DOV_BATCH_CONTRACT_SEED");
  return s ? static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10)) : 20270105u;
}

double scale() {
  const char* s = std::getenv("DOV_BATCH_CONTRACT_SCALE");
  const double x = s ? std::strtod(s, nullptr) : 1.0;
  return (x > 0 ? x : 1.0) * build_scale;
}

using Values = std::vector<std::string>;

class Draw {
 public:
  explicit Draw(std::uint32_t seed) : rng_(seed) {}
  std::size_t index(std::size_t n) { return rng_() % n; }
  std::string one(const Values& v) { return v[index(v.size())]; }
  bool chance(int percent) { return static_cast<int>(rng_() % 100) < percent; }

 private:
  std::mt19937 rng_;
};

// A base scene. `atmosphere` draws the fields its scattering solution
// depends on but for the view direction and the band: the sun (with user
// angles the start of record 2, "0\n<zenith> <azimuth> "), the atmosphere
// model (a record 3 of "8\n" alone is completed by `finish` with gas
// contents), the aerosol and its amount, the altitudes; `direction` the rest
// of record 2 (the view direction and the date) and the band; `finish` the
// fields that only finish a scene.
struct Direction {
  std::string view, band;
};

struct Family {
  const char* name;
  int scenes;  // in the optimised build
  std::function<Deck(Draw&)> atmosphere;
  std::function<Direction(Draw&)> direction;
  std::function<void(Draw&, Deck&)> finish;
};

// Several values of one text are drawn one statement each: the operands of
// a sum are evaluated in no fixed order.
std::string sun(Draw& d, const Values& zenith, const Values& azimuth) {
  const std::string z = d.one(zenith);
  return "0\n" + z + " " + d.one(azimuth) + " ";
}

std::string view(Draw& d, const Values& zenith, const Values& azimuth, const char* date) {
  const std::string z = d.one(zenith);
  return z + " " + d.one(azimuth) + " " + date + "\n";
}

void gas_contents(Draw& d, Deck& deck) {
  if (deck.atmosphere != "8\n") return;
  deck.atmosphere += d.one({"0.5", "1.5", "3.0", "5.0"});
  deck.atmosphere += " " + d.one({"0.25", "0.35"}) + "\n";
}

std::string profile(Draw& d) {
  const std::string lower = d.one({"0.2", "0.1"});
  return "-1\n2\n1.0 " + lower + " 5\n2.0 " + d.one({"0.1", "0.05"}) + " 1\n";
}

void lambertian(Draw& d, Deck& deck) {
  deck.ground = "0\n0\n0\n" + d.one({"0", "0.1", "0.25", "0.4"}) + "\n";
}

void correction(Draw& d, Deck& deck) {
  deck.correction = d.one({"-1\n", "-1\n", "0\n-0.1\n", "0\n-0.2\n", "1\n60.0\n"});
}

const Values bidirectional = {"0\n1\n1\n0.101 0.051 0.4 0.2\n",
                              "0\n1\n1\n0.2 0.06 0.3 0.1\n",
                              "0\n1\n3\n0.037 0.0 0.133\n",
                              "0\n1\n10\n0.12 0.05 0.02\n",
                              "0\n1\n5\n0.6 0.3\n",
                              "0\n1\n8\n0.044 -0.081 0.699\n",
                              "0\n1\n6\n5.0 20.0 34.3 0.3\n",
                              "0\n1\n6\n6.0 30.0 34.3 0.5\n",
                              "0\n1\n4\n-0.0004 0.0001 0.0002 0.1\n"};

std::vector<Family> families() {
  return {
      {"the standard satellite scene", 40,
       [](Draw& d) {
         return Deck{.geometry = sun(d, {"0", "20", "40", "60"}, {"100"}),
                     .atmosphere = d.one({"8\n", "8\n", "2\n"}),
                     .aerosol = "1\n",
                     .amount = d.one({"0\n0.05\n", "0\n0.2\n", "0\n0.5\n", "23\n", "15\n"}),
                     .target = d.one({"0\n", "0\n", "-0.5\n"}),
                     .sensor = "-1000\n"};
       },
       [](Draw& d) {
         return Direction{
             view(d, {"0", "10", "30", "50"}, {"100", "130", "190", "250", "280", "-110"}, "7 23"),
             d.one({"27\n", "25\n", "28\n", "30\n", "0\n0.56 0.75\n",
                    "1\n0.60 0.62\n0.2 0.6 0.9 1.0 1.0 0.9 0.6 0.2 0.1\n"})};
       },
       [](Draw& d, Deck& deck) {
         gas_contents(d, deck);
         lambertian(d, deck);
         correction(d, deck);
       }},
      {"a Lambertian ground", 30,
       [](Draw& d) {
         return Deck{.geometry = sun(d, {"30", "45"}, {"0"}),
                     .atmosphere = d.one({"8\n", "2\n", "1\n"}),
                     .aerosol = d.one({"1\n", "2\n", "3\n", "5\n"}),
                     .amount = d.one({"23\n", "0\n0.25\n", "-1\n"})};
       },
       [](Draw& d) {
         return Direction{view(d, {"0", "20", "35"}, {"90", "180", "0"}, "6 21"),
                          d.one({"-1\n0.55\n", "-1\n0.76\n", "-1\n0.865\n", "0\n0.64 0.66\n"})};
       },
       [](Draw& d, Deck& deck) {
         gas_contents(d, deck);
         deck.ground = d.one({"0\n0\n0\n0.05\n", "0\n0\n0\n0.3\n", "0\n0\n1\n", "0\n0\n2\n",
                              "0\n0\n3\n", "0\n0\n4\n", "1\n1 2 1.0\n", "1\n0 0 0.5\n0.3\n0.05\n"});
         deck.correction = d.one({"-1\n", "0\n-0.15\n"});
       }},
      {"a bidirectional ground", 30,
       [](Draw& d) {
         return Deck{.geometry = sun(d, {"30", "50"}, {"0"}),
                     .atmosphere = d.one({"8\n", "2\n"}),
                     .amount = d.one({"23\n", "0\n0.1\n"})};
       },
       [](Draw& d) {
         return Direction{view(d, {"0", "20", "40"}, {"90", "0", "180"}, "6 21"),
                          d.one({"-1\n0.67\n", "-1\n0.86\n", "-1\n0.55\n"})};
       },
       [](Draw& d, Deck& deck) {
         gas_contents(d, deck);
         deck.ground = d.one(bidirectional);
         correction(d, deck);
       }},
      {"an aerosol profile under a plane", 20,
       [](Draw& d) {
         return Deck{
             .geometry = sun(d, {"30", "40"}, {"0"}),
             .atmosphere = d.one({"8\n", "2\n"}),
             .aerosol = profile(d),
             .amount = "",
             .target = d.one({"0\n", "-0.3\n"}),
             .sensor = d.one({"-2.0\n-1 -1\n-1\n", "-3.5\n-1 -1\n0.08\n", "-1.5\n0.8 0.1\n0.1\n"})};
       },
       [](Draw& d) {
         return Direction{view(d, {"20", "10"}, {"90", "200"}, "6 21"),
                          d.one({"0\n0.54 0.56\n", "26\n", "-1\n0.94\n"})};
       },
       [](Draw& d, Deck& deck) {
         gas_contents(d, deck);
         lambertian(d, deck);
         deck.correction = d.one({"-1\n", "0\n-0.1\n"});
       }},
      {"a ground sensor", 40,
       [](Draw& d) {
         return Deck{.geometry = sun(d, {"10", "30", "50"}, {"0"}),
                     .atmosphere = d.one({"8\n", "2\n", "6\n"}),
                     .aerosol = d.one({"1\n", "6\n"}),
                     .amount = d.one({"23\n", "0\n0.2\n"}),
                     .sensor = "0\n"};
       },
       [](Draw& d) {
         return Direction{view(d, {"0", "20", "40"}, {"90", "0"}, "6 21"),
                          d.one({"-1\n0.65\n", "-1\n0.55\n", "27\n"})};
       },
       [](Draw& d, Deck& deck) {
         gas_contents(d, deck);
         if (d.chance(70))
           lambertian(d, deck);
         else
           deck.ground = "0\n1\n6\n6.0 30.0 34.3 0.5\n";
       }},
      {"the surface polarization", 20,
       [](Draw& d) {
         return Deck{.geometry = sun(d, {"30", "45"}, {"0"}),
                     .atmosphere = d.one({"8\n", "2\n"}),
                     .aerosol = d.one({"1\n", "7\n"})};
       },
       [](Draw& d) {
         return Direction{view(d, {"20", "35"}, {"90", "180"}, "6 21"),
                          d.one({"-1\n0.55\n", "-1\n0.67\n", "-1\n0.865\n"})};
       },
       [](Draw& d, Deck& deck) {
         gas_contents(d, deck);
         deck.ground = d.one({"0\n0\n0\n0.2\n", "0\n0\n1\n", "0\n1\n6\n5.0 20.0 34.3 0.3\n"});
         deck.polarization = d.one({"1\n0.01 0.005\n", "1\n0.02 -0.01\n", "2\n0.5\n", "2\n0.8\n",
                                    "3\n7.5 45.0\n", "3\n3.0 0.0\n", "0\n", ""});
       }},
      // The satellite modes compute both directions: the view direction
      // draws the band alone.
      {"a satellite mode", 12,
       [](Draw& d) {
         return Deck{.geometry = d.one({"7\n7 10 10.0 -5.0 45.0\n", "7\n7 10 14.5 -5.0 45.0\n",
                                        "6\n5 10 10.5 1.44 43.6\n"}),
                     .atmosphere = d.one({"8\n", "2\n"}),
                     .target = d.one({"0\n", "-0.8\n"})};
       },
       [](Draw& d) {
         return Direction{"", d.one({"-1\n0.86\n", "27\n"})};
       },
       [](Draw& d, Deck& deck) {
         gas_contents(d, deck);
         lambertian(d, deck);
         correction(d, deck);
       }},
  };
}

// The faults, in turn: one field replaced.
struct Fault {
  std::string Deck::*field;
  const char* value;
};
const Fault faults[] = {
    {&Deck::atmosphere, "8\n-1 0.35\n"},
    {&Deck::geometry, "7\n7 10 23.5 -5.0 45.0\n"},  // the sun below the horizon: a stop
    {&Deck::ground, "0\n0\n0\nx\n"},
    {&Deck::geometry, "0\n40 100 95 250 7 23\n"},  // a view zenith angle beyond 90
    {&Deck::amount, "0\n5.0\n"},                   // beyond a total depth of 2
    {&Deck::geometry, "0\n89 100 10 250 7 23\n"},  // beyond the sun's slant depth limit
    {&Deck::band, "-3\n"},
    {&Deck::ground, "0\n0\n0\n1.5\n"},
    {&Deck::target, "-150\n"},
    {&Deck::polarization, "7\n"},
    {&Deck::atmosphere, "8\n25 0.35\n"},
    {&Deck::ground, "0\n1\n7\n5 1\n3.0 0.2\n0.6 0.6 0.2\n"},  // a leaf albedo the canopy stops on
    {&Deck::polarization, "1\n0.5 0.5\n"},  // more polarized than the ground reflects
};

struct Scene {
  std::string label;
  std::string deck;
  // Scenes of one key share every field their solution depends on; an
  // atmosphere or a direction of its own, or a fault, gives a key of its own.
  std::string key;
};

// Each base scene draws two atmospheres and three directions; a scene takes
// one of each (or, one time in twenty, its own), then its finishing fields.
std::vector<Scene> draw(const std::vector<Family>& families, std::uint32_t seed, double scale) {
  Draw d(seed);
  std::vector<Scene> scenes;
  std::size_t fault = 0;
  for (const Family& f : families) {
    const int n = std::max(2, static_cast<int>(f.scenes * scale + 0.5));
    std::vector<Deck> atmospheres;
    std::vector<Direction> directions;
    for (int i = 0; i < 2; ++i) atmospheres.push_back(f.atmosphere(d));
    for (int i = 0; i < 3; ++i) directions.push_back(f.direction(d));
    for (int i = 0; i < n; ++i) {
      Scene s;
      Deck deck;
      Direction direction;
      if (d.chance(95)) {
        const std::size_t a = d.index(atmospheres.size()), v = d.index(directions.size());
        deck = atmospheres[a];
        direction = directions[v];
        s.label = std::string(f.name) + ", atmosphere " + std::to_string(a) + ", direction " +
                  std::to_string(v);
        s.key = s.label;
      } else {
        deck = f.atmosphere(d);
        direction = f.direction(d);
        s.label = std::string(f.name) + ", an atmosphere and a direction of its own";
        s.key = "scene " + std::to_string(scenes.size());
      }
      deck.geometry += direction.view;
      deck.band = direction.band;
      f.finish(d, deck);
      if (scenes.size() % 10 == 9) {
        const Fault& x = faults[fault++ % std::size(faults)];
        deck.*x.field = x.value;
        s.label += ", a fault";
        s.key = "scene " + std::to_string(scenes.size());
      }
      s.deck = deck.str();
      scenes.push_back(std::move(s));
    }
  }
  // The base scenes interleaved, as a table's scenes come.
  for (std::size_t i = scenes.size(); i > 1; --i) std::swap(scenes[i - 1], scenes[d.index(i)]);
  return scenes;
}

// Where two texts first differ, with some text around it.
std::string difference(const std::string& batch, const std::string& alone) {
  std::size_t i = 0;
  while (i < batch.size() && i < alone.size() && batch[i] == alone[i]) ++i;
  const std::size_t from = i < 60 ? 0 : i - 60;
  return "first difference at byte " + std::to_string(i) + "\n  batch: ..." +
         batch.substr(from, 120) + "\n  alone: ..." + alone.substr(from, 120);
}

// Runs the scenes as single runs, then as batches: the scenes of a key
// together, as drawn on three threads, shuffled; checks every batch result
// against its single run.
void expect_batch_is_single_runs(const std::vector<Scene>& scenes, Precision precision,
                                 std::uint32_t seed) {
  std::vector<std::string_view> decks;
  for (const Scene& s : scenes) decks.push_back(s.deck);
  std::vector<std::string> json, report;
  std::map<Status, int> statuses;
  for (std::string_view deck : decks) {
    const Result alone = simulate(deck, Options{.threads = 1, .precision = precision});
    json.push_back(to_json(alone));
    report.push_back(alone.report);
    ++statuses[alone.status];
  }
  // The draw holds scenes that complete, and faults that fail or stop.
  EXPECT_GT(statuses[Status::completed], static_cast<int>(scenes.size()) / 2);
  if (scenes.size() >= 10) {
    EXPECT_GE(statuses[Status::input_error], 1);
  }
  if (scenes.size() >= 20) {
    EXPECT_GE(statuses[Status::stopped], 1);
  }

  const auto expect_each = [&](const std::vector<Result>& batch,
                               const std::vector<std::size_t>& order, const char* how) {
    ASSERT_EQ(batch.size(), order.size()) << how;
    int wrong = 0;
    for (std::size_t k = 0; k < order.size() && wrong < 5; ++k) {
      const std::size_t i = order[k];
      const std::string j = to_json(batch[k]);
      if (j == json[i] && batch[k].report == report[i]) continue;
      ++wrong;
      ADD_FAILURE() << how << ", seed " << seed << ": scene " << i << " (" << scenes[i].label
                    << ") is not its single run, "
                    << (batch[k].report != report[i] ? difference(batch[k].report, report[i])
                                                     : difference(j, json[i]))
                    << "\ndeck:\n"
                    << scenes[i].deck;
    }
  };

  const auto batch_of = [&](const std::vector<std::size_t>& order, int threads,
                            BatchStats* stats = nullptr) {
    std::vector<std::string_view> in;
    for (std::size_t i : order) in.push_back(decks[i]);
    return simulate_batch(in, Options{.threads = threads, .precision = precision}, stats);
  };
  std::vector<std::size_t> order(scenes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;

  // The scenes of a key together: each solution is solved at most once,
  // whatever the batch keeps of earlier ones.
  std::vector<std::size_t> grouped = order;
  std::stable_sort(grouped.begin(), grouped.end(),
                   [&](std::size_t a, std::size_t b) { return scenes[a].key < scenes[b].key; });
  BatchStats stats;
  expect_each(batch_of(grouped, 1, &stats), grouped, "grouped");
  std::set<std::string> keys;
  for (const Scene& s : scenes) keys.insert(s.key);
  EXPECT_GE(stats.functions_reused, 1);
  EXPECT_GE(stats.functions_solved, 1);
  EXPECT_LE(stats.functions_solved, static_cast<int>(keys.size()));

  // As drawn (the base scenes interleaved), on three threads.
  expect_each(batch_of(order, 3), order, "on three threads");

  Draw d(seed + 1);
  for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[d.index(i)]);
  expect_each(batch_of(order, 1), order, "shuffled");
}

TEST(BatchContract, RandomScenesAreTheirOwnRuns) {
  ScratchDir scratch;
  const std::uint32_t s = seed();
  expect_batch_is_single_runs(draw(families(), s, scale()), Precision::standard, s);
}

// A few with the precise numerics (their solutions on the finer grids): the
// standard satellite scene, a bidirectional ground and a ground sensor.
TEST(BatchContract, RandomPreciseScenesAreTheirOwnRuns) {
  ScratchDir scratch;
  const std::uint32_t s = seed() + 7;
  const std::vector<Family> all = families();
  std::vector<Family> precise = {all[0], all[2], all[4]};
  for (Family& f : precise) f.scenes = 5;
  expect_batch_is_single_runs(draw(precise, s, scale()), Precision::precise, s);
}

}  // namespace
}  // namespace dov::testing

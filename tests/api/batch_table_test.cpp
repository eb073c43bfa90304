// A table of scenes: every combination of its axes' values is the base deck
// edited by hand, and its result is exactly that deck's own run.
#include "api/batch_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dov/dov.h"
#include "tests/api/deck_test_support.h"

namespace dov::testing {
namespace {

Deck with(Deck d, std::string Deck::*field, std::string value) {
  d.*field = std::move(value);
  return d;
}

// A table mixing an axis of the finish (the ground), one of a solution of its
// own written as a record the base deck does not have (a depth where the deck
// gives a visibility) and one of the solution's directions, given in that
// order: the batch runs them in another, the results come in C order.
TEST(Table, EverySceneIsTheRunOfItsDeckInCOrder) {
  const std::string base = Deck{}.str();
  const std::vector<Axis> axes = {
      {"reflectance", {0.1, 0.3}}, {"aod550", {0.1, 0.4}}, {"view_zenith", {0, 30, 45}}};
  const Table table(base, axes);
  ASSERT_EQ(table.size(), 12u);
  BatchStats stats;
  const std::vector<Result> results = simulate_table(table, Options{}, &stats);
  ASSERT_EQ(results.size(), 12u);
  for (std::size_t i = 0; i < results.size(); ++i) {
    const std::vector<std::size_t> at = c_order_indices(i, {2, 2, 3});
    const Result alone = simulate(table.deck(i));
    ASSERT_EQ(alone.status, Status::completed) << i << ": " << alone.message;
    EXPECT_EQ(to_json(results[i]), to_json(alone)) << i;
    EXPECT_EQ(results[i].report, alone.report) << i;
    // C order: the last axis fastest.
    const Conditions& c = *results[i].conditions;
    EXPECT_FLOAT_EQ(c.ground.target.reflectance, axes[0].values[at[0]]) << i;
    EXPECT_FLOAT_EQ(static_cast<float>(*c.aerosol.aod550), axes[1].values[at[1]]) << i;
    EXPECT_FLOAT_EQ(c.geometry.view_zenith_deg, axes[2].values[at[2]]) << i;
  }
  // One solve per depth serves its three views, each view both grounds.
  EXPECT_EQ(stats.groups_solved, 2);
  EXPECT_EQ(stats.functions_solved, 0);
  EXPECT_EQ(stats.functions_from_groups, 6);
  EXPECT_EQ(stats.functions_reused, 6);
  // The batch runs the depth outermost, then the view, then the ground.
  const std::vector<std::size_t> order = table.batch_order();
  ASSERT_EQ(order.size(), 12u);
  for (std::size_t pos = 0; pos < order.size(); ++pos) {
    const std::vector<std::size_t> b = c_order_indices(pos, {2, 3, 2});  // aod550, view, ground
    EXPECT_EQ(order[pos], c_order_index({b[2], b[0], b[1]}, {2, 2, 3})) << pos;
  }
}

// Each axis writes its value where one would by hand, adding the records a
// value needs and leaving out those it makes unread; the rest of the deck,
// its comments too, stays as it is.
TEST(Table, TheDeckOfASceneIsTheBaseDeckEditedByHand) {
  using D = Deck;
  std::string spectrum;  // record 11c from 0.5 to 0.6 um, 41 steps
  for (int k = 0; k < 41; ++k) spectrum += "0.2 ";
  const Deck plane = with(Deck{}, &D::sensor, "-2.0\n-1 -1\n-1\n");
  struct Case {
    const char* what;
    Deck base;
    std::vector<Axis> axes;
    Deck expected;
  };
  const Case cases[] = {
      {"angles and date, a comment kept",
       with(Deck{}, &D::geometry, "0\n30 0 20 90 6 21  sun, view, date\n"),
       {{"solar_zenith", {55.5}}, {"view_azimuth", {-120}}, {"day", {30}}, {"month", {4}}},
       with(Deck{}, &D::geometry, "0\n55.5 0 20 -120 4 30  sun, view, date\n")},
      {"values between commas and tabs",
       with(Deck{}, &D::geometry, "0\n30,0\t20 , 90 6 21\n"),
       {{"view_zenith", {5}}, {"solar_azimuth", {180}}},
       with(Deck{}, &D::geometry, "0\n30,180\t5 , 90 6 21\n")},
      {"a deck of CRLF line ends",
       with(Deck{}, &D::amount, "23\r\n"),
       {{"aod550", {0.2}}},
       with(Deck{}, &D::amount, "0\r\n0.2\r\n")},
      {"gas contents",
       with(Deck{}, &D::atmosphere, "8\n3.0 0.35\n"),
       {{"uo3", {0.25}}, {"uh2o", {1.5}}},
       with(Deck{}, &D::atmosphere, "8\n1.5 0.25\n")},
      {"a built-in atmosphere for user contents",
       with(Deck{}, &D::atmosphere, "8\n3.0 0.35\n"),
       {{"atm_model", {4}}},
       with(Deck{}, &D::atmosphere, "4\n")},
      {"another aerosol model", Deck{}, {{"aer_model", {5}}}, with(Deck{}, &D::aerosol, "5\n")},
      {"a depth for a visibility",
       Deck{},
       {{"aod550", {0.2}}},
       with(Deck{}, &D::amount, "0\n0.2\n")},
      {"a depth for a depth",
       with(Deck{}, &D::amount, "0\n0.5\n"),
       {{"aod550", {1e-3}}},
       with(Deck{}, &D::amount, "0\n0.001\n")},
      {"a raised target",
       Deck{},
       {{"target_altitude", {-0.5}}},
       with(Deck{}, &D::target, "-0.5\n")},
      {"a satellite for a plane", plane, {{"sensor_altitude", {-1000}}}, Deck{}},
      {"a plane for a plane",
       plane,
       {{"sensor_altitude", {-3}}},
       with(Deck{}, &D::sensor, "-3\n-1 -1\n-1\n")},
      {"a built-in band for a wavelength",
       Deck{},
       {{"band_code", {27}}},
       with(Deck{}, &D::band, "27\n")},
      {"a constant ground for a library spectrum",
       with(Deck{}, &D::ground, "0\n0\n1\n"),
       {{"reflectance", {0.3}}},
       with(Deck{}, &D::ground, "0\n0\n0\n0.3\n")},
      {"a constant ground for a spectral one",
       with(Deck{}, &D::ground, "0\n0\n-1\n0.5 0.6\n" + spectrum + "\n"),
       {{"reflectance", {0.3}}},
       with(Deck{}, &D::ground, "0\n0\n0\n0.3\n")},
  };
  for (const Case& c : cases) {
    const Table table(c.base.str(), c.axes);
    ASSERT_EQ(table.size(), 1u) << c.what;
    EXPECT_EQ(table.deck(0), c.expected.str()) << c.what;
  }
}

// A value the deck refuses is written as it is: its scene fails alone, as
// its own run does, and the others run. Without the report text the results
// are the same but for it.
TEST(Table, AValueOutOfRangeFailsItsSceneAlone) {
  const Table table(Deck{}.str(), {{"solar_zenith", {30, 95}}, {"reflectance", {0.1, 1.5}}});
  const std::vector<Result> results = simulate_table(table, Options{}, nullptr, false);
  ASSERT_EQ(results.size(), 4u);
  for (std::size_t i = 0; i < results.size(); ++i) {
    const Result alone = simulate(table.deck(i));
    EXPECT_EQ(results[i].status, i == 0 ? Status::completed : Status::input_error) << i;
    EXPECT_EQ(to_json(results[i], -1, false), to_json(alone, -1, false)) << i;
    EXPECT_TRUE(results[i].report.empty()) << i;
  }
  EXPECT_EQ(results[2].input_error->field, "solar_zenith");
  EXPECT_EQ(results[1].input_error->field, "reflectance");
}

// A table the base deck cannot give is refused whole, with one line naming
// the axis.
TEST(Table, AnAxisTheDeckDoesNotReadIsRefused) {
  using D = Deck;
  const Deck satellite = with(Deck{}, &D::geometry, "7\n6 21 10.5 -5 45\n");
  const Deck hapke = with(Deck{}, &D::ground, "0\n1\n1\n0.101 0.051 0.4 0.2\n");
  struct Case {
    Deck base;
    std::vector<Axis> axes;
    std::string message;  // the error's first words
  };
  const Case cases[] = {
      {Deck{},
       {{"sun_zenith", {10}}},
       "axis \"sun_zenith\": no such axis; the axes are solar_zenith"},
      {Deck{}, {{"reflectance", {0.1}}, {"reflectance", {0.2}}}, "axis reflectance: given twice"},
      {satellite,
       {{"view_zenith", {10}}},
       "axis view_zenith: record 2 of the base deck gives no view_zenith: its geometry code 7 "
       "(sun-synchronous satellite geometry)"},
      {Deck{},
       {{"uo3", {0.3}}},
       "axis uo3: record 3 reads uo3 with atm_model 8 (user contents) alone, the base deck has "
       "atm_model 2"},
      {with(Deck{}, &D::atmosphere, "8\n3.0 0.35\n"),
       {{"atm_model", {8, 2}}, {"uh2o", {1}}},
       "axis uh2o: record 3 reads it with atm_model 8 alone, and the atm_model axis takes 2"},
      {Deck{}, {{"atm_model", {8}}}, "axis atm_model: atm_model 8 reads the water-vapour"},
      {hapke,
       {{"reflectance", {0.2}}},
       "axis reflectance: the base deck's ground is bidirectional"},
      {Deck{},
       {{"sensor_altitude", {-3}}},
       "axis sensor_altitude: a plane (sensor_altitude between -100 and 0, -3) reads records 7a "
       "and 7b, which the base deck (a satellite) does not give"},
      {Deck{}, {{"band_code", {27, 0}}}, "axis band_code: band_code 0 reads its wavelengths"},
      {Deck{}, {{"aer_model", {4}}}, "axis aer_model: aer_model 4 reads records of its own"},
      {Deck{}, {{"month", {2.5}}}, "axis month: 2.5 is not an integer"},
      {with(Deck{}, &D::amount, "x\n"), {{"aod550", {0.1}}}, "the base deck cannot be read: "},
  };
  for (const Case& c : cases) {
    try {
      const Table table(c.base.str(), c.axes);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const TableError& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << e.what();
    }
  }
}

}  // namespace
}  // namespace dov::testing

namespace dov::testing {
namespace {

// A table larger than one batch: the scenes of every batch come back to
// their own places. Each fails at record 2 on its own solar zenith angle,
// which its message gives.
TEST(Table, ScenesOfSeveralBatchesComeBackInOrder) {
  std::vector<double> zeniths;
  for (int k = 0; k < 2049; ++k) zeniths.push_back(90 + 0.01 * k);
  const Table table(Deck{}.str(), {{"reflectance", {0.1, 0.2}}, {"solar_zenith", zeniths}});
  ASSERT_EQ(table.size(), 4098u);
  const std::vector<Result> results = simulate_table(table, Options{}, nullptr, false);
  for (std::size_t i = 0; i < results.size(); ++i) {
    ASSERT_EQ(results[i].input_error->field, "solar_zenith") << i;
    char found[32];
    std::snprintf(found, sizeof found, "found %g", static_cast<float>(zeniths[i % 2049]));
    ASSERT_NE(results[i].message.find(found), std::string::npos) << i << results[i].message;
  }
  for (std::size_t i : {0u, 2047u, 2048u, 2049u, 4097u}) {
    EXPECT_EQ(to_json(results[i], -1, false), to_json(simulate(table.deck(i)), -1, false)) << i;
  }
}

}  // namespace
}  // namespace dov::testing

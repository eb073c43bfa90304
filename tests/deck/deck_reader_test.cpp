/*
 * Feeds small input decks to the deck reader and checks the values stored, the error and warning
 * texts, and the vocabularies those texts draw on. A test builds its deck from testing::Deck,
 * replaces just the records under study and passes the text to testing::read_deck, whose result
 * carries the error text, a completed flag, the report and the state of the run. Tests of the
 * reading stage alone call dov::read_deck on a stream and look at the SceneConfig and its log. A
 * deck is a plain sequence of values, so one value too many or too few shifts what follows;
 * several tests therefore also check a later record.
 */
#include "deck/deck_reader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <sstream>

#include "deck/aerosol_vocabulary.h"
#include "deck/brdf_vocabulary.h"
#include "deck/scene_config.h"
#include "spectra/named_bands.h"
#include "tests/api/deck_test_support.h"

namespace dov {
namespace {

using testing::Deck;
using testing::read_deck;

// The second line holds solar zenith 30, solar azimuth 0, view zenith 20, view azimuth 90, month 6
// and day 21. The two zeros and the four other numbers differ enough that swapped fields show up
// in the checks.
std::string user_geometry(const std::string& code) { return code + "\n30 0 20 90 6 21\n"; }

// ------------------------------------------------------------- geometry

struct OrderCase {
  const char* code;
  // geom_code is the code as the run stores it, not as the deck gives it: a negative deck code is
  // stored as 0.
  int geom_code, max_order;
};

class GeometryCode : public ::testing::TestWithParam<OrderCase> {};

// The geometry line must be read as user geometry for a negative code too. If it were skipped, or
// taken as a satellite layout, the zenith, azimuth and date below would not match.
TEST_P(GeometryCode, SetsMaximumOrderAndReadsUserGeometry) {
  auto r = read_deck(Deck{.geometry = user_geometry(GetParam().code)}.str());
  ASSERT_EQ(r->error, "");
  EXPECT_EQ(r->run->cfg.geom_code, GetParam().geom_code);
  EXPECT_EQ(r->run->multorder.max_order, GetParam().max_order);
  EXPECT_EQ(r->run->cfg.solar_zenith, 30.0f);
  EXPECT_EQ(r->run->cfg.view_azimuth, 90.0f);
  EXPECT_EQ(r->run->cfg.month, 6);
  EXPECT_EQ(r->run->cfg.day, 21);
}

// The expected orders of -15 and -30 are the whole tens of the code without its sign: 15 / 10
// gives 1 and 30 / 10 gives 3, while 200 / 10 gives 20. Codes -10 and -5 lie on the other side of
// the boundary and keep 20, the same order as the codes 0 and 9.
INSTANTIATE_TEST_SUITE_P(Record1, GeometryCode,
                         ::testing::Values(OrderCase{"-15", 0, 1}, OrderCase{"-10", 0, 20},
                                           OrderCase{"-5", 0, 20}, OrderCase{"-200", 0, 20},
                                           OrderCase{"-30", 0, 3}, OrderCase{"0", 0, 20},
                                           OrderCase{"9", 9, 20}));

// Checks the order of the values in two satellite records. The error text is not asserted, so a
// pass says that the fields were stored, not that the run reached its end.
TEST(GeometryRecord, SatelliteLayoutsReadTheirValues) {
  auto noaa = read_deck(Deck{.geometry = "5\n7 14 13.5 1024 -60.5 14.25\n"}.str());
  // Without the satellite geometry routines the run cannot go further than the
  // record itself; the values are what matter here.
  const RunConfig& c = noaa->run->cfg;
  // The record "7 14 13.5 1024 -60.5 14.25" is month, day, universal time, column, longitude of
  // the node and time of the node, in that order. Geometry code 5 also sets am_pm to -1, a value
  // that has no place in the record.
  EXPECT_EQ(c.month, 7);
  EXPECT_EQ(c.day, 14);
  EXPECT_EQ(c.universal_time, 13.5f);
  EXPECT_EQ(c.column, 1024);
  EXPECT_EQ(c.node_longitude, -60.5f);
  EXPECT_EQ(c.node_time, 14.25f);
  EXPECT_EQ(c.am_pm, -1.0f);

  // Longitude comes before latitude here: 2.5 is the longitude and 43.6 the latitude. Both are
  // valid for either field, so an exchange would raise no range error and is caught just by these
  // checks.
  auto spot = read_deck(Deck{.geometry = "6\n3 1 10.25 2.5 43.6\n"}.str());
  EXPECT_EQ(spot->run->cfg.longitude, 2.5f);
  EXPECT_EQ(spot->run->cfg.latitude, 43.6f);
}

// Runs the geometry codes 1 to 7 through a raised target and a plane, so that the angles computed
// from the satellite record are used by the stages after it. The dates and times are chosen with
// the sun up, since a sun below the horizon stops a run before record 3.
TEST(GeometryRecord, EverySatelliteModeGetsThroughTheAltitudeStages) {
  for (const char* geometry :
       {"1\n3 21 12.0 2400 1200\n", "2\n6 21 17.0 6000 8000\n", "3\n6 21 21.0 6000 8000\n",
        "4\n6 15 9.5 1024 -100.0 8.5\n", "5\n6 15 17.6 1000 -60.0 17.5\n",
        "6\n5 10 10.5 1.44 43.6\n", "7\n8 1 15.0 -100.0 40.0\n"}) {
    // A target of -0.8 means 0.8 km above sea level and a sensor of -2.5 a plane 2.5 km above the
    // target. A plane needs two more records, its gas contents and its aerosol depth; -1 in them
    // stands for "not given".
    auto r = read_deck(
        Deck{.geometry = geometry, .target = "-0.8\n", .sensor = "-2.5\n-1 -1\n-1\n"}.str());
    ASSERT_EQ(r->error, "") << geometry;
    EXPECT_TRUE(r->completed) << geometry << r->report.str();
    EXPECT_EQ(r->run->dovi_ier.error_flag, 0) << geometry;
    EXPECT_GT(r->run->cfg.solar_zenith, 0.0f) << geometry;
    EXPECT_LT(r->run->cfg.solar_zenith, 90.0f) << geometry;
    EXPECT_LT(r->run->cfg.view_zenith, 90.0f) << geometry;
    // The height is the deck's value with its sign removed. It stays relative to the target: 2.5,
    // not 2.5 + 0.8 = 3.3 km above sea level.
    EXPECT_FLOAT_EQ(r->run->cfg.sensor_height, 2.5f) << geometry;
    EXPECT_GT(r->run->derived.sun_distance_factor, 0.96f) << geometry;
  }
}

// ----------------------------------------------------- atmosphere, aerosol

TEST(AtmosphereRecord, UserContentsAreStored) {
  // Atmosphere code 8 makes the reader take one more record, water vapour first and ozone second.
  // Both values lie within their ranges, at most 20 g/cm2 for the water, so they must arrive
  // unchanged.
  auto r = read_deck(Deck{.atmosphere = "8\n3.0 0.35\n"}.str());
  ASSERT_EQ(r->error, "");
  EXPECT_EQ(r->run->cfg.atm_model, 8);
  EXPECT_EQ(r->run->cfg.uh2o, 3.0f);
  EXPECT_EQ(r->run->cfg.uo3, 0.35f);
}

TEST(AtmosphereRecord, UserProfileFillsThe34Levels) {
  // Code 7 is followed by 34 lines of altitude, pressure, temperature, water-vapour density and
  // ozone density. The numbers must form a valid profile: altitudes rise from 0 to 32 km and then
  // jump to 100 km, while the pressure falls as 1000 / k to about 30.3 mb at level 33 and is 0 at
  // the top, where zero is allowed.
  std::string profile = "7\n";
  for (int k = 1; k <= 34; ++k) {
    const int z = k < 34 ? k - 1 : 100;
    const double p = k < 34 ? 1000.0 / k : 0.0;
    // std::to_string writes six decimals, enough for the levels compared below: level 2 has 1000 /
    // 2 = 500 mb and level 3 a density of 3 * 0.01 = 0.03. The ozone density is given as text,
    // because six decimals would leave a single digit of it.
    profile += std::to_string(z) + " " + std::to_string(p) + " 250 " + std::to_string(k * 0.01) +
               " 1e-5\n";
  }
  auto r = read_deck(Deck{.atmosphere = profile}.str());
  ASSERT_EQ(r->error, "");
  EXPECT_EQ(r->run->dovi_atm.altitude_km(34), 100.0f);
  EXPECT_EQ(r->run->dovi_atm.pressure_mb(2), 500.0f);
  EXPECT_EQ(r->run->dovi_atm.h2o_density(3), 0.03f);
  EXPECT_EQ(r->run->dovi_atm.o3_density(1), 1e-5f);
}

TEST(AerosolProfile, TwoLayersFromTheGroundUp) {
  // The deck stage alone: the layering of the solvers later adds a top layer.
  std::istringstream in("0\n30 0 20 90 6 21\n2\n-1\n2\n1 0.2 1\n2 0.1 2\n-0.5\n");
  // The text stops after the target altitude, so the test looks at what was stored up to that
  // point and does not assert that the deck was complete.
  const SceneConfig scene = dov::read_deck(in);
  EXPECT_EQ(scene.cfg.aer_profile_flag, 1);
  // The depth of the column is the sum over the layers, 0.2 + 0.1. The comparison allows for
  // rounding, because the sum in single precision need not equal the literal 0.3f.
  EXPECT_FLOAT_EQ(scene.cfg.aod550, 0.3f);
  EXPECT_EQ(scene.aeroprof.n_aer_layers, 2);
  // The layers are stored from the top down, although the deck lists them from the ground up.
  // Thicknesses of 1 and 2 km give the boundaries 3 km (index 0), 1 km (index 1) and 0 (index 2);
  // the depths follow the same order, so index 2 holds the 0.2 of the lowest layer.
  EXPECT_EQ(scene.aeroprof.aer_alt(1), 1.0f);
  EXPECT_EQ(scene.aeroprof.aer_alt(0), 3.0f);
  EXPECT_EQ(scene.aeroprof.aer_alt(2), 0.0f);
  EXPECT_EQ(scene.aeroprof.aer_od55(2), 0.2f);
  EXPECT_EQ(scene.aeroprof.aer_od55(1), 0.1f);
  // The deck_ fields keep the layers as the deck gives them, beside the reversed copy in aeroprof.
  // Code that uses both must turn the index round: layer 1 here is layer 2 there.
  EXPECT_EQ(scene.cfg.deck_aer_layers, 2);
  EXPECT_EQ(scene.cfg.deck_layer_thickness(1), 1.0f);  // deck order: the lowest first
  EXPECT_EQ(scene.cfg.deck_layer_od55(2), 0.1f);
  EXPECT_EQ(scene.cfg.aer_model, 2);  // the last layer's model
  EXPECT_EQ(scene.cfg.mix_fractions(3), 0.95f);
  // No visibility record: the next value read is the target altitude.
  EXPECT_FALSE(scene.log.group(DeckGroup::aerosol_amount).read);
  EXPECT_EQ(scene.cfg.target_altitude, 0.5f);
}

TEST(AerosolProfile, WholeRunWithAProfile) {
  // The amount is an empty string because a profile already carries its depths and the reader
  // takes no record 5 after it. A visibility left in the deck would be read as the target
  // altitude, and the sensor code checked at the end would come from the wrong value.
  auto r = read_deck(Deck{.aerosol = "-1\n2\n1 0.2 1\n2 0.1 2\n", .amount = ""}.str());
  ASSERT_EQ(r->error, "");
  EXPECT_TRUE(r->completed);
  EXPECT_EQ(r->run->cfg.sensor_code, 4);
}

TEST(AerosolModel, StandardAndUserMixtures) {
  auto urban = read_deck(Deck{.aerosol = "3\n"}.str());
  EXPECT_EQ(urban->run->cfg.mix_fractions(4), 0.22f);
  EXPECT_EQ(urban->run->num_quad.n_quad, 83);
  // Code 4 takes the four fractions from the next line. These add up to 1, so the test shows their
  // order but nothing about a mixture with another sum.
  auto user = read_deck(Deck{.aerosol = "4\n0.1 0.2 0.3 0.4\n"}.str());
  ASSERT_EQ(user->error, "");
  EXPECT_EQ(user->run->cfg.mix_fractions(1), 0.1f);
  EXPECT_EQ(user->run->cfg.mix_fractions(4), 0.4f);
}

// Writes the 20 real parts of a refractive index and then the 20 imaginary parts, the same value
// throughout each set. The break after the tenth real part checks that the reader goes on to the
// next line until it has its 20 values.
std::string indices(double real, double imag) {
  std::string re, im;
  for (int l = 0; l < 20; ++l) {
    re += std::to_string(real) + (l == 9 ? "\n" : " ");  // a record over two lines
    im += std::to_string(imag) + " ";
  }
  return re + "\n" + im + "\n";
}

TEST(AerosolModel, LogNormalDistributionsWithSavedResults) {
  // After the code come r_min, r_max and the number of distributions. Each of the two
  // distributions then has its own line of three parameters and its 40 index values, and the save
  // flag and file name follow once, after the last one.
  Deck d{.aerosol = "8\n0.005 1.5 2\n0.1 2.0 0.7\n" + indices(1.5, 0.01) + "1.0 2.5 0.3\n" +
                    indices(1.33, 0.0) + "1\nurban run\n"};
  auto r = read_deck(d.str());
  ASSERT_EQ(r->error, "");
  const MieIn& m = r->run->mie_in;
  EXPECT_EQ(m.r_min, 0.005f);
  EXPECT_EQ(m.r_max, 1.5f);
  EXPECT_EQ(m.n_dist, 2);
  EXPECT_EQ(m.dist_p1(2), 1.0f);
  EXPECT_EQ(m.dist_p2(1), 2.0f);
  EXPECT_EQ(r->run->cfg.deck_dist_weight(1), 0.7f);  // mie turns the shares into number fractions
  EXPECT_EQ(r->run->cfg.deck_dist_weight(2), 0.3f);
  // The first subscript is the wavelength, from 1 to 20, and the second the distribution. Entry 20
  // is the end of a record, and entry 11 is the first value after the line break made by indices;
  // both would be wrong if that record were cut at the end of its line.
  EXPECT_EQ(m.refr_real(20, 1), 1.5f);
  EXPECT_EQ(m.refr_real(11, 2), 1.33f);
  EXPECT_EQ(m.refr_imag(7, 1), 0.01f);
  EXPECT_EQ(r->run->cfg.save_flag, 1);
  const std::string& f = r->run->cfg.mie_file;
  // The file name is kept in a field of 80 characters padded with blanks, so it cannot be compared
  // with a plain name directly; name_length gives the part before the padding. Of the line "urban
  // run" the word before the blank is used, and ".mie" is appended.
  EXPECT_EQ(f.size(), 80u);
  EXPECT_EQ(f.substr(0, name_length(f)), "urban.mie");
  EXPECT_EQ(r->run->cfg.visibility, 23.0f);  // the amount record follows
}

TEST(AerosolModel, OtherSizeDistributionsAndFileNames) {
  // Code 9 has no count of distributions: after the radius range comes one line of three
  // parameters. The save flag 0 means that no file name follows in the deck.
  auto gamma =
      read_deck(Deck{.aerosol = "9\n0.01 1.5\n1 2 0.5\n" + indices(1.5, 0.0) + "0\n"}.str());
  ASSERT_EQ(gamma->error, "");
  EXPECT_EQ(gamma->run->mie_in.dist_p3(1), 0.5f);
  EXPECT_EQ(gamma->run->cfg.mie_file.substr(0, 5), ".mie ");  // no base: the name ".mie"

  // Code 10 needs a single parameter, stored in the first slot of the arrays that the codes 8 and
  // 9 share. Its line is therefore one value long, and the index values start right after it.
  auto junge = read_deck(Deck{.aerosol = "10\n0.01 1.5\n3.5\n" + indices(1.5, 0.0) + "0\n"}.str());
  EXPECT_EQ(junge->run->mie_in.dist_p1(1), 3.5f);

  // Code 11 gives no radius range. It gives the number of radii and then one pair of radius and
  // density per line, and the range is taken from the first and last radius.
  auto photometer = read_deck(
      Deck{.aerosol = "11\n3\n0.1 10\n0.5 20\n2.0 5\n" + indices(1.4, 0.002) + "0\n"}.str());
  ASSERT_EQ(photometer->error, "");
  const MieIn& m = photometer->run->mie_in;
  EXPECT_EQ(m.n_radii, 3);
  EXPECT_EQ(m.sp_density(2), 20.0f);
  EXPECT_EQ(m.r_min, 0.1f);
  // The expected value repeats the sum with its small margin instead of writing 2. In single
  // precision the sum rounds back to 2 itself, since the next value above 2 is about 2.4e-7 away.
  EXPECT_EQ(m.r_max, 2.0f + 1.0e-7f);

  // Code 12 reads the name of an existing result file, which already has its ending, so no second
  // ".mie" is added. The 12 characters compared are the 11 of the name and the first blank of the
  // padding.
  auto file = read_deck(Deck{.aerosol = "12\nold_run.mie\n"}.str());
  EXPECT_EQ(file->run->cfg.mie_file.substr(0, 12), "old_run.mie ");
  EXPECT_EQ(name_length(file->run->cfg.mie_file), 11);

  // A base of 79 letters with ".mie" would need 83 characters. The field takes 80, which leaves
  // the base and the dot.
  std::string long_base(79, 'a');
  auto cut = read_deck(
      Deck{.aerosol = "10\n0.01 1.5\n3.5\n" + indices(1.5, 0.0) + "1\n" + long_base + "\n"}.str());
  EXPECT_EQ(cut->run->cfg.mie_file, long_base + ".");  // truncated to 80 characters
}

// Goes through the codes 0 to 11 with the shortest valid records for each. Code 12, which names a
// file of saved results, is not in the list.
TEST(AerosolModel, EveryCodeGetsThroughTheAerosolStage) {
  const std::string n = indices(1.45, 0.003);
  for (const std::string& aerosol :
       {std::string("0\n"), std::string("1\n"), std::string("2\n"), std::string("3\n"),
        std::string("4\n0.2 0.5 0.2 0.1\n"), std::string("5\n"), std::string("6\n"),
        std::string("7\n"), "8\n0.01 2 1\n0.1 2.0 1.0\n" + n + "0\n",
        "9\n0.01 2\n1 2 0.5\n" + n + "0\n", "10\n0.01 2\n4.0\n" + n + "0\n",
        "11\n3\n0.05 10\n0.2 20\n1.0 5\n" + n + "0\n"}) {
    auto r = read_deck(Deck{.aerosol = aerosol}.str());
    ASSERT_EQ(r->error, "") << aerosol;
    ASSERT_TRUE(r->completed) << aerosol;
    const DoviAer& a = r->run->dovi_aer;
    // Without an aerosol the depth must be 0 even though the deck still gives a visibility of 23
    // km. The optical values below are relative to the extinction at 550 nm, so they are not
    // compared for this model.
    if (r->run->cfg.aer_model == 0) {
      EXPECT_EQ(r->run->cfg.aod550, 0.0f);
      continue;
    }
    // Index 8 is the 550 nm entry. Extinctions are divided by the value there, which makes it 1
    // whatever the model; an albedo above 1 would mean that the particles scatter more light than
    // they take out of the beam.
    EXPECT_FLOAT_EQ(a.aer_ext(8), 1.0f) << aerosol;  // relative to 550 nm
    EXPECT_GT(a.aer_ssa(8), 0.0f) << aerosol;
    EXPECT_LE(a.aer_ssa(8), 1.0f) << aerosol;
    EXPECT_GT(r->run->cfg.aod550, 0.0f) << aerosol;  // from the 23 km visibility
  }
}

struct AmountCase {
  const char* amount;
  // A negative aod550 marks a case whose depth is computed from the visibility; the test then asks
  // for more than 0.1 and not for an exact value.
  float visibility, aod550;
};

class AerosolAmount : public ::testing::TestWithParam<AmountCase> {};

TEST_P(AerosolAmount, VisibilityOrDepth) {
  auto r = read_deck(Deck{.amount = GetParam().amount}.str());
  ASSERT_EQ(r->error, "");
  EXPECT_FLOAT_EQ(r->run->cfg.visibility, GetParam().visibility);
  // No case expects a real negative depth, so the sign is free to serve as the marker. The 0 of
  // the cases without aerosol is a true expectation and goes to the exact comparison.
  if (GetParam().aod550 < 0.0f) {
    EXPECT_GT(r->run->cfg.aod550, 0.1f);  // computed from the visibility
  } else {
    EXPECT_FLOAT_EQ(r->run->cfg.aod550, GetParam().aod550);
  }
  EXPECT_EQ(r->run->cfg.sensor_code, 4);  // the records after it are in step
}

// A visibility of 0 says that the depth follows on the next line. The run then restates the depth
// as a visibility by inverting depth = 2.7628 * V^-0.79902: for 0.2 this gives exp(2.6257 /
// 0.79902), about 26.7 km.
INSTANTIATE_TEST_SUITE_P(
    Record5, AerosolAmount,
    ::testing::Values(AmountCase{"0\n0.2\n", std::exp(-std::log(0.2f / 2.7628f) / 0.79902f), 0.2f},
                      // No aerosol amount: restated as the depth 0, not as a visibility.
                      AmountCase{"-1\n", 0.0f, 0.0f}, AmountCase{"-36023\n", 0.0f, 0.0f},
                      AmountCase{"23\n", 23.0f, -1.0f}, AmountCase{"100\n", 100.0f, -1.0f}));

TEST(AerosolAmount, NoVisibilityBeyondThatOfTheMoleculesAlone) {
  // 3.912 / 0.0115 km at 1013.25 mb and 288.15 K, longer where the air is thinner.
  EXPECT_NEAR(molecular_visibility(1013.25f, 288.15f), 340.2f, 0.1f);
  // The limit grows with temperature and falls with pressure, as the inverse of the density of
  // air. At 700 mb and 268 K it is 340.17 * 1.4475 * 0.9301, about 458 km.
  EXPECT_NEAR(molecular_visibility(700.0f, 268.0f), 340.17f * 1013.25f / 700.0f * 268.0f / 288.15f,
              0.1f);
  // Midlatitude summer (1013 mb, 294 K): 347.17 km.
  const float limit = molecular_visibility(1013.0f, 294.0f);
  // The two visibilities lie just below and just above the limit of 347.17 km, so the pair fixes
  // the bound to within 0.1 km. The limit depends on the atmosphere of the deck, here the default
  // one, whose ground level has 1013 mb and 294 K.
  EXPECT_EQ(read_deck(Deck{.amount = "347.1\n"}.str())->error, "");
  const std::string e = read_deck(Deck{.amount = "347.2\n"}.str())->error;
  EXPECT_NE(e.find("record 5 (visibility)"), std::string::npos) << e;
  // The limit is cut to its first six characters, three digits, the point and two decimals,
  // because the message need not show as many decimals as std::to_string. The cut does not round.
  EXPECT_NE(e.find("visibility must be at most " + std::to_string(limit).substr(0, 6)),
            std::string::npos)
      << e;
}

// ---------------------------------------------------- altitudes and sensor

TEST(TargetAltitude, PositiveMeansSeaLevel) {
  // Heights are given as negative numbers, so 2 does not mean a target at 2 km. The reference
  // contents checked below are those of the US 1962 profile, 1.424 g/cm2 of water vapour and 0.344
  // cm-atm of ozone.
  auto r = read_deck(Deck{.target = "2\n"}.str());
  EXPECT_EQ(r->run->cfg.target_altitude, 0.0f);
  EXPECT_EQ(r->run->cfg.ref_uh2o, 1.424f);
  EXPECT_EQ(r->run->cfg.ref_uo3, 0.344f);
}

TEST(SensorAltitude, SatelliteGroundAndPlaneCodes) {
  // -100 is the first value taken as a satellite: the sensor is put at 1000 km, above the profile,
  // and the whole molecular column lies below it, hence a ray_fraction of 1. The plane at -99.9
  // further down tests the other side of this boundary.
  auto sat = read_deck(Deck{.sensor = "-100\n"}.str());
  EXPECT_EQ(sat->run->cfg.sensor_code, 4);
  EXPECT_EQ(sat->run->cfg.sensor_height, 1000.0f);
  EXPECT_EQ(sat->run->cfg.ray_fraction, 1.0f);

  auto ground = read_deck(Deck{.sensor = "0\n"}.str());
  EXPECT_EQ(ground->run->cfg.sensor_code, 0);
  EXPECT_EQ(ground->run->cfg.sensor_height, 0.0f);

  // With -1 for both gas contents the plane uses the profile below it, and the code is 2. The
  // measured contents in the next case change the code to 8, although both decks describe a plane.
  auto plane = read_deck(Deck{.sensor = "-99.9\n-1 -1\n-1\n"}.str());
  ASSERT_EQ(plane->error, "");
  EXPECT_FLOAT_EQ(plane->run->cfg.plane_altitude, 99.9f);
  EXPECT_EQ(plane->run->cfg.sensor_code, 2);

  auto measured = read_deck(Deck{.sensor = "-3\n1.2 0.3\n0.1\n"}.str());
  EXPECT_EQ(measured->run->cfg.sensor_code, 8);
  EXPECT_EQ(measured->run->cfg.plane_uh2o, 1.2f);
  EXPECT_EQ(measured->run->cfg.plane_uo3, 0.3f);
}

TEST(PlaneAerosol, ScaleHeightRules) {
  // With h = 3 the fallback is a scale height of 2 km: 0.5 * (1 - exp(-1.5)), about 0.388. A given
  // depth is turned into the scale height that would produce it: 0.3 gives -3 / ln(1 - 0.6), about
  // 3.27 km, which is kept, while 0.01 gives about 148 km and is capped at 4 km, so that 0.264
  // comes back instead of 0.01.
  const float h = 3.0f, aod = 0.5f;
  const float two_km = aod * (1.0f - std::exp(-h / 2.0f));
  EXPECT_EQ(plane_aod550(aod, -1.0f, h), two_km);                              // not given
  EXPECT_EQ(plane_aod550(aod, aod, h), two_km);                                // the whole column
  EXPECT_EQ(plane_aod550(aod, 0.4995f, h), two_km);                            // within 0.001 of it
  EXPECT_EQ(plane_aod550(aod, 0.01f, h), aod * (1.0f - std::exp(-h / 4.0f)));  // capped at 4 km
  // In between, the deck value is kept (recomputed through its scale height).
  EXPECT_NEAR(plane_aod550(aod, 0.3f, h), 0.3f, 1e-6f);
}

// -------------------------------------------------------------------- band

struct BandCase {
  const char* band;
  int first, last;
};

class BandRecord : public ::testing::TestWithParam<BandCase> {};

// The steps come from the band limits through the grid, which starts at 0.25 um and advances by
// 0.0025 um: step = 1 + (wavelength - 0.25) / 0.0025.
TEST_P(BandRecord, StepRange) {
  auto r = read_deck(Deck{.band = GetParam().band}.str());
  ASSERT_EQ(r->error, "");
  EXPECT_EQ(r->run->cfg.first_step, GetParam().first);
  EXPECT_EQ(r->run->cfg.last_step, GetParam().last);
}

// 0.55 um is 1 + 0.30 / 0.0025 = 121, and a single wavelength gives the same first and last step.
// 0.5 and 0.6 um give 101 and 141. Band code 1 needs one filter value per step, so 0.5 to 0.51 um
// takes five values for the steps 101 to 105.
INSTANTIATE_TEST_SUITE_P(Record8, BandRecord,
                         ::testing::Values(BandCase{"-1\n0.55\n", 121, 121},
                                           BandCase{"0\n0.5 0.6\n", 101, 141},
                                           BandCase{"1\n0.5 0.51\n0.1 0.5 1 0.5 0.1\n", 101, 105}));

// The whole spectral range: at sea level its first steps are refused (the
// molecular depth at 0.25 um is 2.57, above the solvers' limit of 2); 3 km
// up, without aerosol, it is 1.8.
TEST(BandRecord, WholeRangeStepsAndShortestWavelength) {
  auto raised = read_deck(
      Deck{.aerosol = "0\n", .amount = "-1\n", .target = "-3\n", .band = "-2\n0.25 4.0\n"}.str());
  ASSERT_EQ(raised->error, "");
  EXPECT_EQ(raised->run->cfg.first_step, 1);
  EXPECT_EQ(raised->run->cfg.last_step, 1501);
  auto sea_level = read_deck(Deck{.band = "-2\n0.25 4.0\n"}.str());
  EXPECT_NE(sea_level->error.find("record 8 (band limits)"), std::string::npos) << sea_level->error;
  EXPECT_NE(sea_level->error.find("at 0.25 um would be"), std::string::npos) << sea_level->error;
  // A filter of 0 over the first steps does not reach them.
  std::string filter = "1\n0.25 0.3\n";
  // The range 0.25 to 0.3 um has 21 steps. The filter is 0 up to step 13, which is 0.28 um, and 1
  // from step 14 on, so the wavelengths too short for a target at sea level carry no weight and
  // the deck is accepted.
  for (int l = 1; l <= 21; ++l) filter += l <= 13 ? "0 " : "1 ";
  auto weighted = read_deck(Deck{.band = filter + "\n"}.str());
  EXPECT_EQ(weighted->error, "");
}

TEST(BandRecord, UserFilterValuesAndWavelength) {
  // The five values are spread over two lines: 0.1 and 0.5 for the steps 101 and 102, then 1, 0.5
  // and 0.1 for 103 to 105. The two 9s left on the line must not run on into step 106, nor be
  // taken as the next record.
  auto r = read_deck(Deck{.band = "166\n0.5 0.51\n0.1 0.5\n1 0.5 0.1 9 9\n"}.str());
  ASSERT_EQ(r->error, "");
  const DoviFfu& f = r->run->dovi_ffu;
  EXPECT_EQ(f.filter(101), 0.1f);
  EXPECT_EQ(f.filter(103), 1.0f);
  EXPECT_EQ(f.filter(105), 0.1f);
  EXPECT_EQ(f.filter(106), 1.0f);  // outside the band the filter keeps its start value
  auto mono = read_deck(Deck{.band = "-1\n0.8\n"}.str());
  // For a single wavelength the equivalent wavelength and both limits are the deck's value itself,
  // not that of a grid step.
  EXPECT_EQ(mono->run->derived.wl_eq, 0.8f);
  EXPECT_EQ(mono->run->dovi_ffu.wl_inf, 0.8f);
  EXPECT_EQ(mono->run->dovi_ffu.wl_sup, 0.8f);
}

// A word in place of the code: a band by name (the filter and bounds of its
// table, code 1) or a Gaussian band; a code reads as before, and a value that
// is neither is refused as a code.
TEST(BandRecord, ByNameOrGaussianInPlaceOfTheCode) {
  const struct {
    const char* band;
    const char* name;  // the name the run gives the band ("": a band code)
    int code;
    // The limits are compared exactly, so a case must give the very numbers of the band's table.
    // For the Gaussian band they lie 0.0325 um, or 13 steps, on either side of the centre 0.865.
    float wl_inf, wl_sup;
  } cases[] = {
      {"s2a_msi:b04\n", "s2a_msi:b04", 1, 0.645f, 0.685f},
      {"L8_OLI:B05  OLI NIR\n", "l8_oli:b5", 1, 0.835f, 0.8925f},
      {"gaussian\n0.865 0.02\n", "gaussian 0.8650 um, fwhm 0.0200 um", 1, 0.8325f, 0.8975f},
      {"27\n", "", 27, 0.58f, 0.74f},
      {"166\n0.5 0.51\n0 1 1 1 0\n", "", 166, 0.5f, 0.51f},
  };
  for (const auto& c : cases) {
    auto r = read_deck(Deck{.band = c.band}.str());
    ASSERT_EQ(r->error, "") << c.band;
    EXPECT_EQ(r->run->cfg.band_code, c.code) << c.band;
    // The run keeps the table's own spelling of a name. "L8_OLI:B05  OLI NIR" becomes "l8_oli:b5":
    // case and the leading zero of the band number do not matter, and the text after the name is
    // ignored.
    EXPECT_EQ(r->run->cfg.band_name, c.name) << c.band;
    EXPECT_EQ(r->run->dovi_ffu.wl_inf, c.wl_inf) << c.band;
    EXPECT_EQ(r->run->dovi_ffu.wl_sup, c.wl_sup) << c.band;
    EXPECT_EQ(r->run->cfg.first_step, step_of(c.wl_inf)) << c.band;
  }
  // Loads the same band directly, without a deck, and compares the whole grid and not just the
  // band. Filter values left outside the limits would differ here too.
  NamedBand b04;
  ASSERT_TRUE(find_named_band("s2a_msi:b04", b04));
  DoviFfu table;
  load_named_band(b04, table);
  auto r = read_deck(Deck{.band = "s2a_msi:b04\n"}.str());
  for (int l = 1; l <= n_steps; ++l) ASSERT_EQ(r->run->dovi_ffu.filter(l), table.filter(l)) << l;

  const struct {
    const char* band;
    const char* error;
  } refused[] = {
      {"s2a_msi:b4x\n",
       "record 8 (band code) at deck line 8: unknown band name \"s2a_msi:b4x\"; "
       "close names: s2a_msi:b04 ("},
      {"gaussian\n0.2 0.02\n", "record 8 (gaussian band) at deck line 9: wl_centre must be"},
      {"gaussian\n0.865 0\n", "fwhm must be between 0.0025 um"},
      {"2.5\n", "band_code must be an integer"},
  };
  for (const auto& c : refused) {
    auto e = read_deck(Deck{.band = c.band}.str());
    EXPECT_NE(e->error.find(c.error), std::string::npos) << e->error;
  }
}

// ------------------------------------------------------------------ ground

TEST(LambertianGround, ConstantAndSpectralReflectance) {
  // The four ground lines are: uniform ground, no directional model, constant spectrum,
  // reflectance 0.3. A uniform ground has the environment's reflectance equal to the target's, and
  // the step after the band, 142, stays at 0.
  auto c = read_deck(Deck{.band = "0\n0.5 0.6\n", .ground = "0\n0\n0\n0.3\n"}.str());
  ASSERT_EQ(c->error, "");
  EXPECT_EQ(c->run->target_refl(101), 0.3f);
  EXPECT_EQ(c->run->env_refl(141), 0.3f);
  EXPECT_EQ(c->run->target_refl(142), 0.0f);

  // Record 11b has its own step range; env_refl copies the band's range only.
  auto s = read_deck(
      Deck{.band = "0\n0.5 0.505\n", .ground = "0\n0\n-1\n0.5025 0.51\n0.1 0.2 0.3 0.4\n"}.str());
  // The reflectance range 0.5025 to 0.51 um covers the steps 102 to 105 and the band the steps 101
  // to 103. The target takes all four values, even beyond the band, while the environment gets its
  // copy up to step 103 and is still 0 at step 104.
  ASSERT_EQ(s->error, "");
  EXPECT_EQ(s->run->target_refl(102), 0.1f);
  EXPECT_EQ(s->run->target_refl(105), 0.4f);
  EXPECT_EQ(s->run->env_refl(103), 0.2f);
  EXPECT_EQ(s->run->env_refl(104), 0.0f);
}

TEST(AerosolAmount, DepthsUpToTheSolversLimitAreAccepted) {
  // A run at 0.55 um also computes 0.515 um, where a continental depth of 1.7
  // at 550 nm and the molecules add up to 1.95: within the range where the
  // solvers conserve energy. Without an aerosol model the depth plays no part.
  EXPECT_EQ(read_deck(Deck{.amount = "0\n1.7\n"}.str())->error, "");
  EXPECT_EQ(read_deck(Deck{.aerosol = "0\n", .amount = "0\n50\n"}.str())->error, "");
}

TEST(InhomogeneousGround, TargetThenEnvironmentRecords) {
  // Code 0 reads one reflectance for the band, a negative code one per step;
  // the correction record follows the two.
  for (const char* ground :
       {"1\n0 -1 0.5\n0.25\n0.5 0.6 0.7 0.8\n", "1\n-1 0 0.5\n0.5 0.6 0.7 0.8\n0.25\n"}) {
    // Position 2 is the first character of the target's code, after the "1" and the line break. A
    // minus sign there means that the target has the spectrum and the environment the constant,
    // and the two references below are chosen to match.
    const bool target_spectral = ground[2] == '-';
    auto r = read_deck(
        Deck{.band = "0\n0.5 0.5075\n", .ground = ground, .correction = "1\n-0.1\n"}.str());
    ASSERT_EQ(r->error, "") << ground;
    EXPECT_EQ(r->run->cfg.target_radius, 0.5f);
    const SpectralArray& spectral = target_spectral ? r->run->target_refl : r->run->env_refl;
    const SpectralArray& constant = target_spectral ? r->run->env_refl : r->run->target_refl;
    for (int l = 101; l <= 104; ++l) {
      EXPECT_EQ(constant(l), 0.25f) << ground << " step " << l;
      // The four steps of the band, 101 to 104, must hold 0.5 to 0.8: at step 101 the formula
      // gives 0.1 * 5. Had the constant been read after the spectrum in the wrong order, the
      // values would be shifted by one.
      EXPECT_EQ(spectral(l), 0.1f * static_cast<float>(l - 96)) << ground << " step " << l;
    }
    EXPECT_EQ(r->run->cfg.brdf_flag, 0);
    EXPECT_EQ(r->run->cfg.corr_flag, 1);
    EXPECT_EQ(r->run->cfg.corr_input, -0.1f);
  }
}

// Builds two tables of 13 lines with 10 values each, followed by the albedo and the observed
// reflectance. A value encodes its own place as table * 1000 + line * 10 + position, so a wrong
// subscript shows which value was taken instead.
std::string measured_brdf() {
  std::string t;
  for (int table = 0; table < 2; ++table) {
    for (int k = 1; k <= 13; ++k) {
      for (int zen = 0; zen < 10; ++zen) t += std::to_string(table * 1000 + k * 10 + zen) + " ";
      t += "\n";
    }
  }
  return t + "0.25\n0.3\n";
}

TEST(BidirectionalGround, MeasuredTableRunsFromNadirToGrazing) {
  auto r = read_deck(Deck{.ground = "0\n1\n0\n" + measured_brdf()}.str());
  ASSERT_EQ(r->error, "");
  const BrdfParams& b = r->run->cfg.brdf;
  // The first value of a record (zenith 0) belongs to the last cosine (1).
  EXPECT_EQ(b.user_brdf_sun(10, 1), 10.0f);
  EXPECT_EQ(b.user_brdf_sun(1, 1), 19.0f);
  EXPECT_EQ(b.user_brdf_sun(10, 13), 130.0f);
  EXPECT_EQ(b.user_brdf_view(9, 2), 1021.0f);
  EXPECT_EQ(b.brdf_albedo, 0.25f);
  EXPECT_EQ(b.brdf_obs, 0.3f);
}

TEST(BidirectionalGround, ModelParameterLayouts) {
  auto vers = read_deck(Deck{.ground = "0\n1\n2\n0 1 1\n1.5 0.2 0.1 0.3\n0.9 0.4 0.1\n"}.str());
  ASSERT_EQ(vers->error, "");
  const BrdfParams& v = vers->run->cfg.brdf;
  // The deck gives three options, "0 1 1". Its one zero, the first value, is found in option 3, so
  // the options 1 and 2 hold a 1 and the deck's values start at the third place.
  EXPECT_EQ(v.vers_options(1), 1);
  EXPECT_EQ(v.vers_options(2), 1);
  EXPECT_EQ(v.vers_options(3), 0);
  EXPECT_EQ(v.vers_options(5), 1);
  EXPECT_EQ(v.vers_struct(4), 0.3f);
  EXPECT_EQ(v.vers_optics(2), 0.4f);

  auto ocean = read_deck(Deck{.ground = "0\n1\n6\n5 45 0 0.3\n"}.str());
  // The deck gives a salinity of 0, which the reader replaces by 34.3; a 0 is thus never seen by
  // the ocean model. The pigment after it keeps its value.
  EXPECT_EQ(ocean->run->cfg.brdf.salinity, 34.3f);
  EXPECT_EQ(ocean->run->cfg.brdf.pigment, 0.3f);

  auto iapi = read_deck(Deck{.ground = "0\n1\n7\n3 1\n2.5 0.2\n0.45 0.4 0.1\n"}.str());
  EXPECT_EQ(iapi->run->cfg.brdf.leaf_distribution, 3);
  EXPECT_EQ(iapi->run->cfg.brdf.rs, 0.1f);

  auto kuusk = read_deck(Deck{.ground = "0\n1\n9\n2 0.95 45 0.3\n40 0.015 1.5 1.0 0.2\n"}.str());
  EXPECT_EQ(kuusk->run->cfg.brdf.thm, 45.0f);
  EXPECT_EQ(kuusk->run->cfg.brdf.rsl1, 0.2f);

  struct Simple {
    const char* deck;
    // Names the last parameter of a model's record. It can hold the right value only if the number
    // of values before it was right, which makes one check per model enough for the layout.
    float BrdfParams::*last;
    float value;
  };
  for (const Simple& s : {Simple{"1\n0.1 0.2 0.3 0.4\n", &BrdfParams::hapke_h, 0.4f},
                          Simple{"3\n0.1 0.2 0.3\n", &BrdfParams::k2, 0.3f},
                          Simple{"4\n0.1 0.2 0.3 0.4\n", &BrdfParams::walt_om, 0.4f},
                          Simple{"5\n0.1 0.2\n", &BrdfParams::par2, 0.2f},
                          Simple{"8\n0.1 0.2 0.3\n", &BrdfParams::xk, 0.3f},
                          Simple{"10\n0.1 0.2 0.3\n", &BrdfParams::p3, 0.3f}}) {
    auto r =
        read_deck(Deck{.ground = std::string("0\n1\n") + s.deck, .correction = "0\n0.1\n"}.str());
    ASSERT_EQ(r->error, "") << s.deck;
    EXPECT_EQ(r->run->cfg.brdf.*s.last, s.value) << s.deck;
    // The correction input comes after the ground records, so it is right only if the model took
    // exactly its own values.
    EXPECT_EQ(r->run->cfg.corr_input, 0.1f) << s.deck;
  }
}

// ------------------------------------------------ correction, polarization

TEST(Correction, ZeroActivatesLikeOne) {
  // The code 0 is stored as the flag 1, so the run cannot tell the two codes apart afterwards; the
  // correction input is read in both cases.
  auto r = read_deck(Deck{.correction = "0\n-0.1\n"}.str());
  EXPECT_EQ(r->run->cfg.corr_flag, 1);
  EXPECT_EQ(r->run->cfg.corr_input, -0.1f);
}

TEST(SurfacePolarization, OptionalRecordAndItsDefaults) {
  // After a correction code of -1 the deck holds nothing but empty lines. A missing polarization
  // record is the one end of the deck that is no error: the code becomes 0 and the run completes.
  auto absent = read_deck(Deck{.correction = "-1\n\n\n"}.str());
  ASSERT_EQ(absent->error, "");
  EXPECT_TRUE(absent->completed);
  EXPECT_EQ(absent->run->cfg.surf_pol_code, 0);

  auto user = read_deck(Deck{.polarization = "1\n0.01 -0.02\n"}.str());
  EXPECT_EQ(user->run->cfg.surf_q, 0.01f);
  EXPECT_EQ(user->run->cfg.surf_u, -0.02f);

  auto glint = read_deck(Deck{.polarization = "3\n7 30\n"}.str());
  EXPECT_EQ(glint->run->cfg.wind_rel_azimuth, -30.0f);  // solar azimuth 0

  auto ocean = read_deck(Deck{.ground = "0\n1\n6\n5 45 35 0.3\n"}.str());
  // The deck has no polarization record, yet an ocean ground brings the sun glint, code 3, with
  // its own wind. The wind azimuth is stored relative to the sun, solar minus wind: 0 - 45 = -45.
  const RunConfig& c = ocean->run->cfg;
  EXPECT_EQ(c.surf_pol_code, 3);
  EXPECT_EQ(c.wind_speed, 5.0f);
  EXPECT_EQ(c.wind_rel_azimuth, -45.0f);
  EXPECT_EQ(ocean->run->derived.rel_azimuth_deg, -90.0f);  // signed: 0 - 90

  auto kuusk = read_deck(
      Deck{.ground = "0\n1\n9\n2 0.95 45 0.3\n40 0.015 1.5 1.0 0.2\n", .polarization = "0\n"}
          .str());
  // The record is present and holds 0, the code for the ground's own polarization. For this canopy
  // model it becomes code 2 with a vegetation fraction of 0.
  EXPECT_EQ(kuusk->run->cfg.surf_pol_code, 2);
  EXPECT_EQ(kuusk->run->cfg.veg_fraction, 0.0f);
}

// ---------------------------------------------------------------- bad decks

struct BadCase {
  const char* what;
  std::string deck;
  const char* record;  // must appear in the message
  const char* detail;  // must appear too
};

class BadDeck : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadDeck, IsAnInputErrorNamingRecordAndToken) {
  // The two texts are searched for separately, so a case depends neither on their order nor on the
  // words between them. A deck that is accepted has an empty error and fails both searches.
  auto r = read_deck(GetParam().deck);
  EXPECT_NE(r->error.find(GetParam().record), std::string::npos) << r->error;
  EXPECT_NE(r->error.find(GetParam().detail), std::string::npos) << r->error;
}

// A record set to an empty string is left out, which is how a deck is made to end early. "ends
// before" is expected when no value of the record was found, "ends inside" when some were. In the
// short user filter, two of the five values for the steps 101 to 105 are given, so the first one
// missing is filter(103).
INSTANTIATE_TEST_SUITE_P(
    Decks, BadDeck,
    ::testing::Values(
        BadCase{"empty", "", "record 1 (geometry code)", "ends before"},
        BadCase{"ends before record 5",
                Deck{.amount = "",
                     .target = "",
                     .sensor = "",
                     .band = "",
                     .ground = "",
                     .correction = ""}
                    .str(),
                "record 5 (visibility)", "ends before"},
        BadCase{"ends inside record 2", "0\n30 0 20\n", "record 2 (user geometry)", "ends inside"},
        BadCase{"word for a number", Deck{.geometry = "0\n30 zero 20 90 6 21\n"}.str(), "record 2",
                "\"zero\""},
        BadCase{"real for an integer", Deck{.geometry = "0\n30 0 20 90 6.0 21\n"}.str(), "record 2",
                "integer"},
        BadCase{"real code", Deck{.atmosphere = "2.5\n"}.str(), "record 3", "\"2.5\""},
        BadCase{"atmosphere code 9", Deck{.atmosphere = "9\n"}.str(), "record 3", "9"},
        BadCase{"negative water content", Deck{.atmosphere = "8\n-1 0.3\n"}.str(), "record 3",
                "negative"},
        BadCase{"negative target radius", Deck{.ground = "1\n1 2 -0.5\n"}.str(), "record 9a",
                "-0.5"},
        BadCase{"negative ocean wind", Deck{.ground = "0\n1\n6\n-5 45 35 0.3\n"}.str(), "record 12",
                "wind_speed"},
        BadCase{"negative glint wind", Deck{.polarization = "3\n-1 30\n"}.str(), "record 14",
                "wind_speed"},
        BadCase{"aerosol code 13", Deck{.aerosol = "13\n"}.str(), "record 4", "13"},
        BadCase{"negative code on the top layer",
                Deck{.aerosol = "-1\n1\n1 0.2 -1\n", .amount = ""}.str(), "record 4b", "-1"},
        BadCase{"51 layers", Deck{.aerosol = "-1\n51\n"}.str(), "record 4a", "51"},
        BadCase{"no layers", Deck{.aerosol = "-1\n0\n"}.str(), "record 4a", "0"},
        BadCase{"5 distributions", Deck{.aerosol = "8\n0.01 10 5\n"}.str(), "record 4", "n_dist"},
        BadCase{"0 distributions", Deck{.aerosol = "8\n0.01 10 0\n"}.str(), "record 4", "n_dist"},
        BadCase{"51 radii", Deck{.aerosol = "11\n51\n"}.str(), "record 4", "n_radii"},
        BadCase{"empty mixture", Deck{.aerosol = "4\n0 0 0 0\n"}.str(),
                "record 4 (user aerosol mixture)", "all 0"},
        BadCase{"band below 0.25", Deck{.band = "0\n0.2 0.6\n"}.str(), "record 8", "0.2"},
        BadCase{"band above 4", Deck{.band = "1\n0.5 4.5\n"}.str(), "record 8", "4.5"},
        BadCase{"reversed band", Deck{.band = "0\n0.6 0.5\n"}.str(), "record 8", "0.6"},
        BadCase{"wavelength off the grid", Deck{.band = "-1\n5\n"}.str(), "record 8", "5"},
        BadCase{"short user filter",
                Deck{.band = "1\n0.5 0.51\n0.1 0.2\n", .ground = "", .correction = ""}.str(),
                "record 8", "filter(103)"},
        BadCase{"reflectance range off the grid", Deck{.ground = "0\n0\n-1\n0.1 0.5\n"}.str(),
                "record 11b", "0.1"},
        BadCase{"missing correction input", Deck{.correction = "1\n"}.str(), "record 13a",
                "ends before"},
        BadCase{"bad polarization code", Deck{.polarization = "x\n"}.str(), "record 14", "\"x\""}));

// Values that can be read but mean nothing physically (each made a report of
// NaN or of impossible numbers with a normal end).
INSTANTIATE_TEST_SUITE_P(
    Meaningless, BadDeck,
    ::testing::Values(
        BadCase{"sun on the horizon", Deck{.geometry = "0\n90 0 20 90 6 21\n"}.str(), "record 2",
                "solar_zenith must be at least 0 and below 90 degrees, found 90"},
        BadCase{"view below the horizon", Deck{.geometry = "0\n30 0 95 90 6 21\n"}.str(),
                "record 2", "view_zenith"},
        BadCase{"negative zenith", Deck{.geometry = "0\n-5 0 20 90 6 21\n"}.str(), "record 2",
                "solar_zenith"},
        BadCase{"huge azimuth", Deck{.geometry = "0\n30 3.4e38 20 90 6 21\n"}.str(), "record 2",
                "solar_azimuth must be between -360 and 360 degrees"},
        BadCase{"month 13", Deck{.geometry = "0\n30 0 20 90 13 21\n"}.str(), "record 2",
                "month must be between 1 and 12, found 13"},
        BadCase{"month 2e9", Deck{.geometry = "0\n30 0 20 90 2000000000 1\n"}.str(), "record 2",
                "month"},
        BadCase{"31 April", Deck{.geometry = "0\n30 0 20 90 4 31\n"}.str(), "record 2",
                "day must be between 1 and 30 in month 4, found 31"},
        BadCase{"day 0", Deck{.geometry = "7\n6 0 10.0 0 45\n"}.str(), "record 2", "day"},
        BadCase{"column beyond the AVHRR scan",
                Deck{.geometry = "4\n6 15 9.5 3000 -100 8.5\n"}.str(), "record 2",
                "column must be between 1 and 2048, found 3000"},
        BadCase{"line beyond the Meteosat image",
                Deck{.geometry = "1\n3 21 12.0 2500 2501\n"}.str(), "record 2",
                "line must be between 1 and 2500"},
        BadCase{"column beyond the GOES image", Deck{.geometry = "2\n3 21 12.0 12997 100\n"}.str(),
                "record 2", "column must be between 1 and 12996"},
        BadCase{"latitude beyond the pole", Deck{.geometry = "6\n6 21 10.0 0 95\n"}.str(),
                "record 2", "latitude must be between -90 and 90"},
        BadCase{"water vapour of 1e30", Deck{.atmosphere = "8\n1e30 0.3\n"}.str(), "record 3",
                "uh2o must be between 0 and 20 g/cm2"},
        BadCase{"ozone of 5", Deck{.atmosphere = "8\n2 5\n"}.str(), "record 3", "uo3"},
        BadCase{"negative mixture fraction", Deck{.aerosol = "4\n0.5 -0.1 0.3 0.3\n"}.str(),
                "record 4 (user aerosol mixture)", "must not be negative"},
        BadCase{"refractive index 0",
                Deck{.aerosol = "10\n0.01 10\n3\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n0.01 "
                                "0.01 0.01 0.01 0.01 0.01 0.01 0.01 0.01 0.01 0.01 0.01 0.01 0.01 "
                                "0.01 0.01 0.01 0.01 0.01 0.01\n0\n"}
                    .str(),
                "record 4", "refr_real(1) of distribution 1 must be above 0"},
        BadCase{
            "negative absorption index",
            Deck{.aerosol =
                     "10\n0.01 10\n3\n1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 "
                     "1.5 1.5 1.5 1.5 1.5\n-0.01 -0.01 -0.01 -0.01 -0.01 -0.01 -0.01 -0.01 -0.01 "
                     "-0.01 -0.01 -0.01 -0.01 -0.01 -0.01 -0.01 -0.01 -0.01 -0.01 -0.01\n0\n"}
                .str(),
            "record 4", "refr_imag(1) of distribution 1 must be between 0 and 10"},
        BadCase{
            "refractive index of 359",
            Deck{.aerosol = "10\n0.01 10\n3\n359 359 359 359 359 359 359 359 359 359 359 359 359 "
                            "359 359 359 359 359 359 359\n0.01 0.01 0.01 0.01 0.01 0.01 0.01 0.01 "
                            "0.01 0.01 0.01 0.01 0.01 0.01 0.01 0.01 0.01 0.01 0.01 0.01\n0\n"}
                .str(),
            "record 4", "refr_real(1) of distribution 1 must be above 0 and at most 10"},
        BadCase{
            "radius range reversed",
            Deck{.aerosol = "10\n5 0.1\n3\n1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 "
                            "1.5 1.5 1.5 1.5 1.5 1.5\n0.01 0.01 0.01 0.01 0.01 0.01 0.01 0.01 0.01 "
                            "0.01 0.01 0.01 0.01 0.01 0.01 0.01 0.01 0.01 0.01 0.01\n0\n"}
                .str(),
            "record 4", "r_min must be below r_max"},
        BadCase{"depth beyond the solvers' range", Deck{.amount = "0\n2.5\n"}.str(), "record 5a",
                "above 2, the largest for which the solvers conserve energy within 1 %"},
        BadCase{"visibility of 0.1 m", Deck{.amount = "0.0001\n"}.str(), "record 5 (visibility)",
                "above 2"},
        BadCase{"profile beyond the solvers' range",
                Deck{.aerosol = "-1\n2\n1 1.5 1\n1 1.0 1\n", .amount = ""}.str(), "record 4b",
                "above 2"},
        BadCase{"depth that the ultraviolet cannot take",
                Deck{.amount = "0\n1.5\n", .band = "-1\n0.36\n"}.str(), "record 5a",
                "aod550 must be at most 0.913"},
        BadCase{"negative optical depth", Deck{.amount = "0\n-0.3\n"}.str(), "record 5a",
                "aod550 must not be negative"},
        BadCase{"negative layer depth",
                Deck{.aerosol = "-1\n2\n1 0.2 1\n1 -0.1 1\n", .amount = ""}.str(), "record 4b",
                "must not be negative"},
        BadCase{"plane with more gas than the atmosphere", Deck{.sensor = "-3\n5 0.1\n-1\n"}.str(),
                "record 7a", "plane_uh2o 5 g/cm2 exceeds the whole column"},
        BadCase{"plane with negative ozone", Deck{.sensor = "-3\n1 -0.1\n-1\n"}.str(), "record 7a",
                "plane_uo3 must not be negative"},
        BadCase{"filter of zeros", Deck{.band = "1\n0.5 0.51\n0 0 0 0 0\n"}.str(), "record 8",
                "positive somewhere"},
        BadCase{"negative filter value", Deck{.band = "1\n0.5 0.51\n0 1 -1 1 0\n"}.str(),
                "record 8", "filter(103) must not be negative"},
        BadCase{"reflectance above 1", Deck{.ground = "0\n0\n0\n1.5\n"}.str(), "record 11a",
                "reflectance must be between 0 and 1, found 1.5"},
        BadCase{
            "negative spectral reflectance",
            Deck{.band = "0\n0.5 0.505\n", .ground = "0\n0\n-1\n0.5 0.505\n0.1 -0.1 0.1\n"}.str(),
            "record 11c", "reflectance(102)"},
        BadCase{"environment reflectance above 1", Deck{.ground = "1\n1 0 0.5\n2\n"}.str(),
                "record 9a", "reflectance must be between 0 and 1"},
        // Codes above 4 have no spectrum: the ground would silently be black.
        BadCase{"ground code without a spectrum", Deck{.ground = "0\n0\n5\n"}.str(), "record 11",
                "ground_code must be at most 4"},
        BadCase{"environment code without a spectrum", Deck{.ground = "1\n1 7 0.5\n"}.str(),
                "record 9a", "env_code must be at most 4"},
        BadCase{"calm sea", Deck{.ground = "0\n1\n6\n0 45 35 0.3\n"}.str(), "record 12",
                "wind_speed must be above 0"},
        BadCase{"black Hapke particles", Deck{.ground = "0\n1\n1\n0 0.2 0.3 0.1\n"}.str(),
                "record 12 (Hapke parameters)", "om must be above 0 and at most 1, found 0"},
        BadCase{"Hapke hot spot of no width", Deck{.ground = "0\n1\n1\n0.5 0.2 0.3 0\n"}.str(),
                "record 12", "h must be above 0"},
        BadCase{"Rahman asymmetry of 1", Deck{.ground = "0\n1\n8\n0.05 1 0.7\n"}.str(),
                "record 12 (Rahman parameters)", "af must be above -1 and below 1"},
        BadCase{"Pinty-Verstraete leaves scattering more than they receive",
                Deck{.ground = "0\n1\n2\n1 1 1\n1.5 0.2 0.1 0\n1.5 0.1 0\n"}.str(), "record 12",
                "om = 1.5: 301"},
        BadCase{"Pinty-Verstraete canopy of no leaves",
                Deck{.ground = "0\n1\n2\n1 1 1\n0 0.2 0.1 0\n0.9 0.1 0\n"}.str(), "record 12",
                "lad = 0"},
        BadCase{"Pinty-Verstraete sun at the horizon",
                Deck{.geometry = "0\n89.96 0 20 90 6 21\n",
                     .sensor = "0\n",  // no path reflectance: no limit on the sun's slant depth
                     .ground = "0\n1\n2\n1 1 1\n1.5 0.2 0.1 0\n0.9 0.1 0\n"}
                    .str(),
                "record 12", "up to 1.57 rad"},
        BadCase{"Kuusk leaves all in one direction",
                Deck{.ground = "0\n1\n9\n2 1 45 0.3\n40 0.015 1.5 1 0.2\n"}.str(),
                "record 12 (Kuusk", "eps"},
        BadCase{"Rahman exponent of 359", Deck{.ground = "0\n1\n8\n0.044 -0.081 359\n"}.str(),
                "record 12 (Rahman parameters)", "xk must be above -1 and at most 20"},
        BadCase{"negative Rahman level", Deck{.ground = "0\n1\n8\n-1 -0.081 0.7\n"}.str(),
                "record 12", "rho0 must be between 0 and 1"},
        BadCase{"negative pigment", Deck{.ground = "0\n1\n6\n5 45 35 -0.3\n"}.str(), "record 12",
                "pigment must not be negative"},
        BadCase{"calm glint", Deck{.polarization = "3\n0 30\n"}.str(), "record 14",
                "wind_speed must be above 0"},
        BadCase{"vegetation fraction above 1", Deck{.polarization = "2\n1.5\n"}.str(), "record 14",
                "veg_fraction must be between 0 and 1"},
        BadCase{"polarized beyond the reflectance", Deck{.polarization = "1\n0.3 0.1\n"}.str(),
                "record 14", "exceeds the ground reflectance 0.2"},
        // Values without a meaning, or whose arithmetic breaks down.
        BadCase{"polarization code 4", Deck{.polarization = "4\n"}.str(), "record 14",
                "surf_pol_code must be 0 (the ground's own polarization), 1"},
        BadCase{"polarization code -1", Deck{.polarization = "-1\n"}.str(), "record 14",
                "found -1"},
        BadCase{"near-calm glint polarization", Deck{.polarization = "3\n1e-20 45\n"}.str(),
                "record 14 (wind for the sun glint)", "of a wind of 1e-20 m/s is not a number"},
        BadCase{"near-calm glint polarization in the specular direction",
                Deck{.geometry = "0\n40 100 40 280 7 23\n", .polarization = "3\n1e-12 45\n"}.str(),
                "record 14 (wind for the sun glint)",
                "brighter than the sun's disk (at most 47800)"},
        BadCase{"plane a hair above the target", Deck{.sensor = "-1e-30\n-1 -1\n0.05\n"}.str(),
                "record 7 (sensor altitude)", "below the lowest plane, 0.001 km (1 m)"},
        BadCase{"plane just below 1 m", Deck{.sensor = "-0.00099\n-1 -1\n-1\n"}.str(),
                "record 7 (sensor altitude)", "the plane at 0.00099 km"},
        BadCase{"mixture fraction of 3.4e38", Deck{.aerosol = "4\n0 3.4e38 0 0\n"}.str(),
                "record 4 (user aerosol mixture)", "water_soluble_fraction must be at most 1e+30"},
        BadCase{"universal time of 3.4e38", Deck{.geometry = "1\n6 21 3.4e38 2600 1200\n"}.str(),
                "record 2", "universal_time must be between 0 and 24 h"},
        BadCase{"node time of 25 h", Deck{.geometry = "4\n6 15 9.5 1024 -100 25\n"}.str(),
                "record 2", "node_time must be between 0 and 24 h"},
        BadCase{"log-normal sigma of 1", Deck{.aerosol = "8\n0.01 2 1\n0.1 1.0 1.0\n"}.str(),
                "record 4 (log-normal distribution 1)", "std_deviation"},
        BadCase{"log-normal sigma below 1", Deck{.aerosol = "8\n0.01 2 1\n0.1 0.5 1.0\n"}.str(),
                "record 4", "must be above 1, found 0.5"},
        BadCase{"negative percent density", Deck{.aerosol = "8\n0.01 2 1\n0.1 2.0 -10\n"}.str(),
                "record 4", "percent_density must not be negative, found -10"}));

// ------------------------------------------------- the whole deck at once

TEST(SceneConfig, ReadsTheWholeDeckWithTheLineOfEveryRecord) {
  std::istringstream in(
      Deck{.ground = "0\n1\n1\n0.5 0.1 0.2 1.5\n", .correction = "1\n-0.2\n"}.str());
  // Calls the reader without the run, so the log shows the records as they were taken from the
  // deck, with no effect of a later stage.
  const SceneConfig s = dov::read_deck(in);
  EXPECT_FALSE(s.log.error);
  EXPECT_EQ(s.cfg.brdf.hapke_h, 1.5f);
  EXPECT_EQ(s.cfg.corr_input, -0.2f);
  ASSERT_FALSE(s.log.records.empty());
  EXPECT_EQ(s.log.records.front().label, "record 1 (geometry code)");
  EXPECT_EQ(s.log.records.front().line, 1);
  EXPECT_EQ(s.log.records.back().label, "record 13a (correction input)");
  EXPECT_EQ(s.log.records.back().line, 15);
  EXPECT_TRUE(s.log.group(DeckGroup::brdf_model).read);
  // The groups show which branch was taken: a directional model excludes the Lambertian records,
  // and the default sensor is not a plane, so the plane's aerosol is not asked for.
  EXPECT_FALSE(s.log.group(DeckGroup::lambertian_ground).read);
  EXPECT_FALSE(s.log.group(DeckGroup::plane_aerosol).read);
}

TEST(SceneConfig, KeepsTheFirstErrorWithItsGroupAndReadsNoFurther) {
  // The deck has two errors, a wavelength of 9 um and a reflectance of 7. The first one must be
  // kept, and the ground group must be unread, since a reader that went on could replace it with
  // the second.
  std::istringstream in(Deck{.band = "-1\n9\n", .ground = "0\n0\n0\n7\n"}.str());
  const SceneConfig s = dov::read_deck(in);
  ASSERT_TRUE(s.log.error);
  EXPECT_EQ(s.log.error_group, DeckGroup::band);
  EXPECT_FALSE(s.log.group(DeckGroup::ground_type).read);
  EXPECT_EQ(s.log.group(DeckGroup::band).line_no, 9);  // the wavelength's line
}

// The run meets the deck's errors, stops and warnings in the order of its
// stages, whatever follows in the deck.
struct StageCase {
  const char* what;
  std::string deck;
  const char* expected;   // in the error stream ("" for nothing at all)
  const char* forbidden;  // never in it
};

class StageOrder : public ::testing::TestWithParam<StageCase> {};

TEST_P(StageOrder, TheEarlierStageWins) {
  const auto r = testing::run_deck(GetParam().deck);
  // An empty expectation demands an empty error stream. It needs a branch of its own because a
  // search for an empty text succeeds in whatever stream it is given.
  if (*GetParam().expected == 0) {
    EXPECT_EQ(r.errors, "");
  } else {
    EXPECT_NE(r.errors.find(GetParam().expected), std::string::npos) << r.errors;
  }
  EXPECT_EQ(r.errors.find(GetParam().forbidden), std::string::npos) << r.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Run, StageOrder,
    ::testing::Values(
        // A sun below the horizon stops the run before record 3 is taken.
        StageCase{"satellite stop", "6\n6 21 0.0 0.0 45.0\n9\n1 2\n", "", "record 3"},
        // The depth limit of the band refuses before the ground is taken.
        StageCase{"depth before ground", Deck{.amount = "0\n5\n", .ground = "0\n0\n0\n7\n"}.str(),
                  "the optical depth of molecules and aerosol", "reflectance"},
        // A warning of a record after the error is not given.
        StageCase{"no later warning", Deck{.atmosphere = "9\n", .target = "0 5\n"}.str(),
                  "atm_model must be between 0 and 8", "warning"},
        // The error of the visibility comes after the warning of its own line.
        StageCase{"warning then error",
                  Deck{.aerosol = "1 5\n", .amount = "500\n", .band = "-1\n9\n"}.str(),
                  "\"5\" after the values of record 4 (aerosol model)", "record 8"}),
    [](const auto& info) {
      // GoogleTest accepts just letters, digits and underscores in the name of a parameterized
      // test, so "satellite stop" becomes "satellite_stop". The cast keeps std::isalnum defined
      // for characters with a negative value.
      std::string n = info.param.what;
      for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

// ------------------------------------------------------ the BRDF vocabulary

TEST(BrdfVocabulary, ElevenModelsEachWithItsRecords) {
  const auto models = brdf_vocabulary();
  ASSERT_EQ(models.size(), 11u);
  for (int code = 0; code <= 10; ++code) {
    ASSERT_NE(brdf_model_of(code), nullptr) << code;
    EXPECT_EQ(brdf_model_of(code)->code, code);
    EXPECT_FALSE(brdf_model_of(code)->records.empty()) << code;
    // The end checks refer to parameters by name. A name that does not belong to its own model
    // would be looked up as null, so the test ties the two lists together.
    for (const char* name : brdf_model_of(code)->end_checks) {
      EXPECT_NE(brdf_param(*brdf_model_of(code), name), nullptr) << code << " " << name;
    }
  }
  // The first code past the last model gives null and not a neighbouring entry. Callers must test
  // for it before they use the result.
  EXPECT_EQ(brdf_model_of(11), nullptr);
  EXPECT_STREQ(brdf_model_of(6)->name, "ocean");
  EXPECT_STREQ(brdf_param(*brdf_model_of(6), "pigment")->unit, "mg/m3");
}

TEST(BrdfVocabulary, RangeMessagesNameTheValueAndItsUnit) {
  const BrdfModelTerms& ocean = *brdf_model_of(6);
  const BrdfModelTerms& hapke = *brdf_model_of(1);
  // The wording follows from the kind of range: a lower bound that is itself refused gives "above
  // 0", a lower bound of 0 that is allowed gives "must not be negative", and two bounds give
  // "between". A value within the range gives an empty text, which is how a caller tells that it
  // is accepted.
  EXPECT_EQ(brdf_range_error(*brdf_param(ocean, "wind_speed"), 0.0f),
            "wind_speed must be above 0 m/s, found 0");
  EXPECT_EQ(brdf_range_error(*brdf_param(ocean, "salinity"), 1200.0f),
            "salinity must be at most 1000 ppt, found 1200 ppt");
  EXPECT_EQ(brdf_range_error(*brdf_param(ocean, "pigment"), -1.0f),
            "pigment must not be negative, found -1 mg/m3");
  EXPECT_EQ(brdf_range_error(*brdf_param(ocean, "wind_azimuth"), 400.0f),
            "wind_azimuth must be between -360 and 360 degrees, found 400");
  EXPECT_EQ(brdf_range_error(*brdf_param(hapke, "om"), 0.0f),
            "om must be above 0 and at most 1, found 0");
  // The upper bound belongs to the range while the lower one does not: 1 is accepted here and 0
  // was refused just above.
  EXPECT_EQ(brdf_range_error(*brdf_param(hapke, "om"), 1.0f), "");
  EXPECT_EQ(brdf_range_error(*brdf_param(*brdf_model_of(0), "brdf_obs"), 5e4f),
            "brdf_obs must be at most 47800: no surface in sunlight looks brighter than the sun; "
            "found 50000");
}

TEST(AerosolVocabulary, ThirteenModelsWithTheStandardMixtures) {
  ASSERT_EQ(aerosol_vocabulary().size(), 13u);
  for (int code = 0; code <= 12; ++code) EXPECT_EQ(aerosol_model_of(code)->code, code);
  EXPECT_EQ(aerosol_model_of(13), nullptr);
  // A standard mixture's fractions are those the run takes.
  for (int code : {1, 2, 3}) {
    const auto r = testing::read_deck(Deck{.aerosol = std::to_string(code) + "\n"}.str());
    ASSERT_EQ(r->error, "");
    for (int k = 1; k <= 4; ++k) {
      // The run counts the fractions from 1 and the vocabulary from 0, hence k - 1. Equality is
      // exact, because the values must be taken over without any arithmetic.
      EXPECT_EQ(r->run->cfg.mix_fractions(k), aerosol_model_of(code)->fractions[k - 1]) << code;
    }
  }
  EXPECT_EQ(aerosol_model_of(1)->fractions[3], 0.01f);
  EXPECT_EQ(aerosol_model_of(5)->kind, AerosolKind::own_tables);
}

}  // namespace
}  // namespace dov

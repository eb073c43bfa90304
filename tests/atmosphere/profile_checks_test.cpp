#include "atmosphere/profile_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "atmosphere/altitude_cuts.h"
#include "atmosphere/profiles.h"
#include "deck/deck_tokenizer.h"

namespace dov {
namespace {

// The message of the InputError thrown by `f`, empty if none.
template <typename F>
std::string input_error(F f) {
  // Only InputError is turned into text; an exception of another type leaves the helper and fails
  // the test. The text is returned as a string of its own because the exception ends with the
  // handler.
  try {
    f();
  } catch (const InputError& e) {
    return e.what();
  }
  return "";
}

TEST(ProfileChecks, BuiltInProfilesAreValidUserProfiles) {
  for (auto load : {tropic, midsum, midwin, subsum, subwin, us62}) {
    DoviAtm atm;
    load(atm);
    EXPECT_EQ(input_error([&] { validate_user_profile(atm); }), "");
  }
}

TEST(ProfileChecks, BrokenUserProfileNamesRecordAndLevel) {
  struct Case {
    const char* what;
    void (*spoil)(DoviAtm&);
    int level;
    const char* words;
  } cases[] = {
      {"repeated altitude", [](DoviAtm& a) { a.altitude_km(12) = a.altitude_km(11); }, 12,
       "altitude 10 km is not above that of level 11"},
      {"altitudes reversed", [](DoviAtm& a) { a.altitude_km(34) = 90.0f; }, 34,
       "altitude 90 km is not above"},
      {"pressure rises", [](DoviAtm& a) { a.pressure_mb(5) = a.pressure_mb(4); }, 5,
       "is not below that of level 4"},
      {"zero pressure", [](DoviAtm& a) { a.pressure_mb(20) = 0.0f; }, 20,
       "pressure 0 mb is not positive"},
      {"negative pressure at 33", [](DoviAtm& a) { a.pressure_mb(33) = -1e-4f; }, 33,
       "is not positive"},
      {"negative top pressure", [](DoviAtm& a) { a.pressure_mb(34) = -1.0f; }, 34,
       "pressure -1 mb is negative"},
      {"zero top temperature", [](DoviAtm& a) { a.temperature_k(34) = 0.0f; }, 34,
       "temperature 0 K must be between 100 and 400 K"},
      {"2500 K at the ground", [](DoviAtm& a) { a.temperature_k(1) = 2500.0f; }, 1,
       "temperature 2500 K must be between 100 and 400 K"},
      {"10130 mb at the ground", [](DoviAtm& a) { a.pressure_mb(1) = 10130.0f; }, 1,
       "pressure 10130 mb is above 1100 mb"},
      {"infinite density",
       [](DoviAtm& a) { a.h2o_density(3) = std::numeric_limits<float>::infinity(); }, 3, "finite"},
      {"negative ozone density", [](DoviAtm& a) { a.o3_density(7) = -1e-5f; }, 7,
       "densities must not be negative"},
  };
  for (const auto& c : cases) {
    DoviAtm atm;
    us62(atm);
    c.spoil(atm);
    const std::string msg = input_error([&] { validate_user_profile(atm); });
    EXPECT_EQ(
        msg.rfind("input error in record 3 (user profile) level " + std::to_string(c.level) + ": ",
                  0),
        0u)
        << c.what << ": " << msg;
    EXPECT_NE(msg.find(c.words), std::string::npos) << c.what << ": " << msg;
  }
}

TEST(ProfileChecks, UserProfileColumnsHaveTheBoundsOfTheUserContents) {
  // US 1962 holds 1.42 g/cm2 of water vapour and 0.344 cm-atm of ozone; the
  // densities scaled up to columns below and above 20 g/cm2 and 2 cm-atm.
  struct Case {
    float h2o_factor, o3_factor;
    const char* words;  // of the refusal, empty when accepted
  } cases[] = {
      {13.0f, 1.0f, ""},
      {1.0f, 5.0f, ""},
      {15.0f, 1.0f, "its water-vapour column is 21.35"},
      {1.0f, 6.0f, "its ozone column is 2.06"},
      {1.0f, 1000.0f, "its ozone column is 343.6"},  // a report field of asterisks before
  };
  for (const Case& c : cases) {
    DoviAtm atm;
    us62(atm);
    for (int k = 1; k <= n_levels; ++k) {
      // Scaling the densities scales the columns by the same factor: 13 x 1.42 gives about 18.5
      // g/cm2, under the bound of 20, and 15 x 1.423 gives 21.35, over it. For ozone, 5 x 0.344
      // gives 1.72 cm-atm and 6 x 0.344 gives 2.06, on either side of 2.
      atm.h2o_density(k) *= c.h2o_factor;
      atm.o3_density(k) *= c.o3_factor;
    }
    const std::string msg = input_error([&] { validate_user_profile(atm); });
    if (c.words[0] == '\0') {
      EXPECT_EQ(msg, "") << c.h2o_factor << " " << c.o3_factor;
    } else {
      // No level follows the record here, because a column belongs to the profile as a whole.
      EXPECT_EQ(msg.rfind("input error in record 3 (user profile): ", 0), 0u) << msg;
      EXPECT_NE(msg.find(c.words), std::string::npos) << msg;
    }
  }
}

TEST(ProfileChecks, ZeroOrPositiveTopPressureIsAccepted) {
  DoviAtm atm;
  us62(atm);
  // Still below the 3.008e-4 mb of level 33, so pressure keeps falling with height. The zero top
  // is covered by the built-in profiles, which end in it.
  atm.pressure_mb(34) = 1e-6f;
  EXPECT_EQ(input_error([&] { validate_user_profile(atm); }), "");
}

// A user profile that starts 1 km up and ends at 80 km.
DoviAtm raised_profile() {
  DoviAtm atm;
  us62(atm);
  // Moves level 1 from 0 to 1 km and level 33 from 100 to 76 km; the order of the levels is kept,
  // and the 80 km set for level 34 stays above them. Pressures are untouched, so the top pressure
  // is still zero.
  for (int k = 1; k <= 33; ++k) atm.altitude_km(k) = 1.0f + 0.75f * atm.altitude_km(k);
  atm.altitude_km(34) = 80.0f;
  return atm;
}

TEST(ProfileChecks, TargetOutsideTheProfileIsRejected) {
  const DoviAtm atm = raised_profile();
  EXPECT_EQ(input_error([&] { validate_target_altitude(atm, 5.0f); }), "");  // sea level
  EXPECT_EQ(input_error([&] { validate_target_altitude(atm, 0.0f); }), "");
  EXPECT_EQ(input_error([&] { validate_target_altitude(atm, -1.0f); }), "");  // on level 1
  EXPECT_EQ(input_error([&] { validate_target_altitude(atm, -70.0f); }), "");

  const std::string low = input_error([&] { validate_target_altitude(atm, -0.5f); });
  EXPECT_EQ(low,
            "input error in record 6 (target altitude): the target at 0.5 km lies below level 1 "
            "of the profile (1 km)");
  // Level 33 (76 km) is the top: level 34 has no pressure. A value of -100
  // or less is not moved to 99.99 km before the check.
  for (float v : {-76.0f, -77.0f, -100.0f, -300.0f, -1e30f}) {
    const std::string high = input_error([&] { validate_target_altitude(atm, v); });
    EXPECT_EQ(high.rfind("input error in record 6 (target altitude): the target at " +
                             std::string(v == -76.0f   ? "76"
                                         : v == -77.0f ? "77"
                                         : v == -100.f ? "100"
                                         : v == -300.f ? "300"
                                                       : "1e+30") +
                             " km is not below the top of the profile (76 km)",
                         0),
              0u)
        << high;
  }
}

TEST(ProfileChecks, TargetAtOrAboveTheTopOfABuiltInProfileIsRejected) {
  DoviAtm atm;
  us62(atm);
  EXPECT_FLOAT_EQ(profile_top(atm), 100.0f);
  EXPECT_EQ(input_error([&] { validate_target_altitude(atm, -99.99f); }), "");
  for (float v : {-100.0f, -300.0f, -1e6f}) {
    EXPECT_NE(input_error([&] {
                validate_target_altitude(atm, v);
              }).find("is not below the top of the profile (100 km)"),
              std::string::npos)
        << v;
  }
}

// With a positive top pressure the top layer has a log-linear pressure and
// the target may lie in it.
TEST(ProfileChecks, TargetInATopLayerWithPressureIsCut) {
  DoviAtm atm = raised_profile();
  atm.pressure_mb(34) = 1e-5f;
  EXPECT_EQ(input_error([&] { validate_target_altitude(atm, -77.0f); }), "");
  // The cut rewrites `atm`, making the target its level 1. At 77 km, a quarter of the way from 76
  // to 80, a log-linear pressure is about 1.3e-4 mb, between the two bounds checked below.
  const TargetCut cut = pressure(atm, -77.0f);
  EXPECT_GT(atm.pressure_mb(1), 1e-5f);
  EXPECT_LT(atm.pressure_mb(1), 3.008e-4f);
  // The levels must still rise strictly after the cut, with no leftover level at or below the
  // target.
  for (int k = 2; k <= 34; ++k) EXPECT_GT(atm.altitude_km(k), atm.altitude_km(k - 1));
  EXPECT_TRUE(std::isfinite(cut.above.uh2o));
  EXPECT_TRUE(std::isfinite(cut.above.uo3));
}

TEST(ProfileChecks, PlaneAboveTheTopIsRejected) {
  DoviAtm atm;
  us62(atm);
  // At the top itself the plane is placed at 1000 km (a sensor above the air).
  for (float h : {0.1f, 50.0f, 99.9f, 100.0f}) {
    EXPECT_EQ(input_error([&] { validate_plane_altitude(atm, h, 100.0f); }), "") << h;
  }
  const std::string above = input_error([&] { validate_plane_altitude(atm, 100.5f, 100.0f); });
  EXPECT_EQ(above,
            "input error in record 7 (sensor altitude): the plane at 100.5 km above the target (0 "
            "km) is at 100.5 km above sea level, above the top of the profile (100 km); a sensor "
            "above the atmosphere is a satellite (-100 or below)");

  // A target cut at 10 km: the plane's absolute altitude counts, against the
  // top of the profile before the cut.
  DoviAtm cut = atm;
  pressure(cut, -10.0f);
  EXPECT_EQ(input_error([&] { validate_plane_altitude(cut, 90.0f, 100.0f); }), "");
  EXPECT_NE(input_error([&] {
              validate_plane_altitude(cut, 95.0f, 100.0f);
            }).find("is at 105 km above sea level, above the top of the profile (100 km)"),
            std::string::npos);

  DoviAtm low_top = raised_profile();  // level 1 at 1 km, top (level 33) 76 km
  EXPECT_EQ(input_error([&] { validate_plane_altitude(low_top, 75.0f, 76.0f); }), "");
  EXPECT_NE(input_error([&] {
              validate_plane_altitude(low_top, 75.5f, 76.0f);
            }).find("above the top of the profile (76 km)"),
            std::string::npos);
  // With pressure at level 34 (80 km) the top is level 34, and a plane must
  // lie below it.
  low_top.pressure_mb(34) = 1e-5f;
  EXPECT_EQ(input_error([&] { validate_plane_altitude(low_top, 78.0f, 80.0f); }), "");
  const std::string msg = input_error([&] { validate_plane_altitude(low_top, 79.0f, 80.0f); });
  EXPECT_EQ(msg.rfind("input error in record 7 (sensor altitude): the plane at 80 km", 0), 0u)
      << msg;
  EXPECT_NE(msg.find("level 34 of the profile (80 km)"), std::string::npos) << msg;
}

}  // namespace
}  // namespace dov

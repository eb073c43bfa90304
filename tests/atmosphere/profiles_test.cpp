/*
 * Checks the six built-in profiles against values written out here and against the contents quoted
 * in their identity texts. The parameterized tests run once for each entry of `models`: one
 * compares selected levels, the altitude grid and the closing level 34, the other integrates the
 * loaded profile with absorber_columns and compares the result with the numbers parsed from atmid.
 * Two plain tests add a tighter check of us62 and the fixed length of the texts.
 */
#include "atmosphere/profiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "atmosphere/altitude_cuts.h"

namespace dov {
namespace {

struct Model {
  const char* name;
  void (*load)(DoviAtm&);
  int atm_model;
  // Pressure mb / temperature K / water vapour g/m3 / ozone g/m3 at levels 1, 11, 26, 33.
  float rows[4][4];
  float uh2o, uo3;  // the contents of its identity text
};

const Model models[] = {
    {"tropical",
     tropic,
     1,
     {{1013, 300, 19, 5.6e-5f},
      {286, 237, 0.05f, 3.9e-5f},
      {25.7f, 221, 6.7e-4f, 3.4e-4f},
      {3.0e-4f, 210, 1e-9f, 4.3e-11f}},
     4.12f,
     0.247f},
    {"midlatitude_summer",
     midsum,
     2,
     {{1013, 294, 14, 6.0e-5f},
      {281, 235, 0.064f, 9.0e-5f},
      {27.7f, 224, 6.7e-4f, 3.0e-4f},
      {3.0e-4f, 210, 1e-9f, 4.3e-11f}},
     2.93f,
     0.319f},
    {"midlatitude_winter",
     midwin,
     3,
     {{1018, 272.2f, 3.5f, 6.0e-5f},
      {256.8f, 219.7f, 7.5e-3f, 1.6e-4f},
      {24.3f, 215.2f, 6.7e-4f, 3.4e-4f},
      {3.0e-4f, 210.2f, 1e-9f, 4.3e-11f}},
     0.853f,
     0.395f},
    {"subarctic_summer",
     subsum,
     4,
     {{1010, 287, 9.1f, 4.9e-5f},
      {267.7f, 225, 0.015f, 1.3e-4f},
      {27.8f, 228, 6.7e-4f, 2.6e-4f},
      {3.0e-4f, 210, 1e-9f, 4.3e-11f}},
     2.10f,
     0.480f},
    {"subarctic_winter",
     subwin,
     5,
     {{1013, 257.1f, 1.2f, 4.1e-5f},
      {241.8f, 217.2f, 5.5e-3f, 2.4e-4f},
      {22.56f, 211.2f, 6.7e-4f, 3.2e-4f},
      {3.0e-4f, 210, 1e-9f, 4.3e-11f}},
     0.419f,
     0.480f},
    {"us62",
     us62,
     6,
     {{1013, 288.1f, 5.9f, 5.4e-5f},
      {265, 223.2f, 0.018f, 9.0e-5f},
      {25.49f, 221.6f, 6.6e-4f, 3.4e-4f},
      {3.008e-4f, 210, 1e-9f, 4.3e-11f}},
     1.42f,
     0.344f},
};

class Profiles : public ::testing::TestWithParam<Model> {};

TEST_P(Profiles, TellingRowsGridAndSentinel) {
  const Model& m = GetParam();
  DoviAtm atm;
  // Filled with a value no profile holds, so that the zero expected at level 34 must have been
  // written by the loader and cannot be left over from the initial state.
  atm.pressure_mb.fill(-1.0f);
  m.load(atm);
  const int levels[4] = {1, 11, 26, 33};
  for (int r = 0; r < 4; ++r) {
    const int k = levels[r];
    EXPECT_EQ(atm.pressure_mb(k), m.rows[r][0]) << k;
    EXPECT_EQ(atm.temperature_k(k), m.rows[r][1]) << k;
    EXPECT_EQ(atm.h2o_density(k), m.rows[r][2]) << k;
    EXPECT_EQ(atm.o3_density(k), m.rows[r][3]) << k;
  }
  // Levels 1 to 26 are 1 km apart, from 0 to 25 km; from level 27 on the spacing widens.
  for (int k = 1; k <= 26; ++k) EXPECT_EQ(atm.altitude_km(k), static_cast<float>(k - 1));
  const float upper[] = {30, 35, 40, 45, 50, 70, 100, 99999};
  for (int k = 27; k <= 34; ++k) EXPECT_EQ(atm.altitude_km(k), upper[k - 27]);
  // Stops at level 33, as level 34 is compared with exactly zero on the next line.
  for (int k = 2; k <= 33; ++k) EXPECT_LT(atm.pressure_mb(k), atm.pressure_mb(k - 1)) << k;
  EXPECT_EQ(atm.pressure_mb(34), 0.0f);
  EXPECT_EQ(atm.temperature_k(34), 210.0f);
  EXPECT_EQ(atm.h2o_density(34), 0.0f);
  EXPECT_EQ(atm.o3_density(34), 0.0f);
}

float content_after(std::string_view text, std::string_view key) {
  const auto at = text.find(key);
  // No content is negative, so a missing key shows up as a mismatch in the caller.
  if (at == std::string_view::npos) return -1.0f;
  // stof skips leading blanks and stops at the first character that cannot continue the number, so
  // a unit after the value does no harm. It needs a std::string, hence the copy.
  return std::stof(std::string(text.substr(at + key.size())));
}

// The columns integrate to the contents printed in the identity texts, within
// their rounding (0.6 %). The subarctic-summer text repeats the winter ozone;
// that profile holds about 0.345 cm-atm.
TEST_P(Profiles, ColumnsMatchTheIdentityTexts) {
  const Model& m = GetParam();
  DoviAtm atm;
  m.load(atm);
  const AbsorberColumns c = absorber_columns(atm);
  const std::string_view text = atmid[static_cast<std::size_t>(m.atm_model)];
  const float uh2o = content_after(text, "uh2o=");
  const float uo3 = content_after(text, "uo3=");
  EXPECT_EQ(uh2o, m.uh2o);
  EXPECT_EQ(uo3, m.uo3);
  // The tolerance is relative: for us62 it is 0.006 x 1.42, about 0.0085 g/cm2.
  EXPECT_NEAR(c.uh2o, uh2o, 0.006f * uh2o);
  const float profile_uo3 = m.load == subsum ? 0.345f : uo3;
  EXPECT_NEAR(c.uo3, profile_uo3, 0.006f * profile_uo3);
}

// The names become part of the test names, where GoogleTest takes only letters, digits and
// underscores, and they must differ from one another.
INSTANTIATE_TEST_SUITE_P(Models, Profiles, ::testing::ValuesIn(models),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Profiles, Us62IntegratesToItsReferenceContents) {
  DoviAtm atm;
  us62(atm);
  const AbsorberColumns c = absorber_columns(atm);
  // Far tighter than the 0.6 % above, which would let the water column move by 0.0085 instead of
  // 0.0006.
  EXPECT_NEAR(c.uh2o, 1.423f, 0.0006f);
  EXPECT_NEAR(c.uo3, 0.344f, 0.0006f);
}

TEST(Profiles, IdentityTextsAreBlankPadded) {
  for (const auto& t : atmid) EXPECT_EQ(t.size(), 51u);
  // 22 characters of text and 29 blanks make up the 51.
  EXPECT_EQ(atmid[0], std::string("no absorption computed") + std::string(29, ' '));
}

}  // namespace
}  // namespace dov

/*
 * Checks the solar irradiance lookup, which rounds a wavelength to the nearest 0.0025 um step and
 * returns that table entry. The two ends behave differently: below the table the first value is
 * used and a message goes to the report, while above it the call throws. The report's stream is
 * captured to show when a message is written.
 */
#include "spectra/solar.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "spectra/ffu.h"

namespace dov {
namespace {

struct SolarCase {
  float wl;
  float irradiance;
};

TEST(SpectraSolirr, TellingRows) {
  const SolarCase rows[] = {{0.25f, 69.3f},    {0.2525f, 77.65f}, {0.35f, 963.49f},
                            {0.45f, 2057.39f}, {0.55f, 1871.09f}, {1.0f, 760.63f},
                            {1.75f, 186.3f},   {2.75f, 36.5f},    {4.0f, 8.81f}};
  std::ostringstream out;
  Report report(out);
  for (const SolarCase& r : rows) EXPECT_EQ(solirr(r.wl, report), r.irradiance) << r.wl;
  EXPECT_EQ(out.str(), "");
}

TEST(SpectraSolirr, NearestStep) {
  std::ostringstream out;
  Report report(out);
  EXPECT_EQ(solirr(0.5512f, report), 1871.09f);                 // entry 121
  EXPECT_EQ(solirr(0.5513f, report), solirr(0.5525f, report));  // entry 122
  EXPECT_NE(solirr(0.5513f, report), 1871.09f);
  EXPECT_EQ(solirr(0.249f, report), 69.3f);  // still step 1, no message
  EXPECT_EQ(out.str(), "");
}

TEST(SpectraSolirr, BelowTheTableWritesTwoLinesAndUsesTheFirstValue) {
  std::ostringstream out;
  Report report(out);
  EXPECT_EQ(solirr(0.2f, report), 69.3f);
  EXPECT_EQ(out.str(),
            "      wavelength  less  than  0.25  micron  :\n"
            "let's take s(l)=s(0.25)\n");
}

TEST(SpectraSolirr, AboveTheTableIsRefused) {
  std::ostringstream out;
  Report report(out);
  // 4.001 um is 1500.4 steps above 0.25 um and rounds down to step 1501, the last; 4.01 um gives
  // 1504 and so falls outside.
  EXPECT_EQ(solirr(4.001f, report), 8.81f);  // rounds to the last step
  EXPECT_THROW(solirr(4.01f, report), std::out_of_range);
}

TEST(SpectraSolirr, MaximumAt045AndMinimumAt4) {
  std::ostringstream out;
  Report report(out);
  int l_max = 1, l_min = 1;
  float e_max = 0.0f, e_min = 1e9f;
  for (int l = 1; l <= n_steps; ++l) {
    const float e = solirr(0.25f + 0.0025f * static_cast<float>(l - 1), report);
    EXPECT_GT(e, 0.0f);
    // The strict comparisons keep the first step of a tie. Step 81 is 0.25 + 80 * 0.0025 = 0.45
    // um.
    if (e > e_max) e_max = e, l_max = l;
    if (e < e_min) e_min = e, l_min = l;
  }
  EXPECT_EQ(l_max, 81);
  EXPECT_EQ(e_max, 2057.39f);
  EXPECT_EQ(l_min, n_steps);
  EXPECT_EQ(e_min, 8.81f);
}

}  // namespace
}  // namespace dov

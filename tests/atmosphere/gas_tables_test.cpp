/*
 * Pins the band-coefficient tables to values written out here, compared as exact floats. Single
 * rows are read through the per-table functions, then band_coefficients(gas, family, row) is swept
 * over gases 1 to 7 to check that absorbing rows carry the wavenumber limits their position
 * implies. The remaining tests hold that indices outside the tables read as zero and that the
 * continuum and ozone lists count from 1.
 */
#include "atmosphere/gas_tables.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace dov {
namespace {

// Checks only as many leading coefficients as `want` holds: {61.97f, 0.3629f} tests c1 and c2 and
// leaves the rest alone. Coefficients count from 1, the vector from 0.
void expect_row(const BandCoefficients& c, const std::vector<float>& want) {
  for (int i = 1; i <= static_cast<int>(want.size()); ++i) EXPECT_EQ(c(i), want[i - 1]) << "c" << i;
}

TEST(GasTables, TellingRows) {
  expect_row(wava1(1),
             {5.215E-05f, 0.1088f, 0.02471f, 5.643E-05f, 0.02813f, -3.65E-05f, 2500, 2510});
  expect_row(wava1(101), {61.97f, 0.3629f});
  expect_row(dica1(101), {0.03562f, 1.653f});
  expect_row(ozon1(1),
             {0.06201f, 2.437f, -0.000595f, -8.12E-06f, -0.003942f, -2.462E-06f, 2500, 2510});
  for (int row = 74; row <= band_table_rows; ++row) {  // 3230 cm-1 and above
    EXPECT_EQ(ozon1(row)(1), 0.0f) << row;
    EXPECT_EQ(ozon1(row)(2), 0.0f) << row;
  }
}

// Wavenumber ranges (cm-1) where each gas, in the band-model order, may absorb.
const std::vector<std::pair<int, int>> absorbing_ranges[8] = {
    {},
    {{2500, 17860}},
    {{2500, 9540}},
    {{7660, 9470}, {11490, 11620}, {12840, 14560}, {15710, 15930}},
    {{2500, 3230}},
    {{2500, 5140}},
    {{2500, 4670}, {5500, 6190}},
    {{3770, 4370}, {5700, 6420}, {8050, 8470}},
};

// Every table on its 10 cm-1 grid, c1 and c2 zero together, and absorption
// only inside the gas's ranges: catches a table loaded in the wrong slot.
TEST(GasTables, GridPairingAndAbsorbingRanges) {
  for (int g = 1; g <= 7; ++g) {
    int absorbing_rows = 0;
    for (int f = 1; f <= band_families; ++f) {
      // Families lie 2560 cm-1 apart: family 2 starts at 5060, so its row 3 must run from 5080 to
      // 5090.
      const int start = 2500 + 2560 * (f - 1);
      for (int row = 1; row <= band_table_rows; ++row) {
        const BandCoefficients c = band_coefficients(g, f, row);
        const bool active = c(1) != 0.0f;
        EXPECT_EQ(active, c(2) != 0.0f) << g << " " << f << " " << row;
        if (!active) continue;
        ++absorbing_rows;
        const float lo = start + 10.0f * (row - 1);
        EXPECT_EQ(c(7), lo) << g << " " << f << " " << row;
        EXPECT_EQ(c(8), lo + 10.0f) << g << " " << f << " " << row;
        bool inside = false;
        // The whole row must fit in one range: for gas 3, 9460-9470 passes and 9470-9480 fails.
        for (auto [a, b] : absorbing_ranges[g]) inside = inside || (c(7) >= a && c(8) <= b);
        EXPECT_TRUE(inside) << "gas " << g << " absorbs at " << c(7) << "-" << c(8);
      }
    }
    // An all-zero table would pass the checks above, since its rows are skipped.
    EXPECT_GT(absorbing_rows, 0) << g;
  }
}

TEST(GasTables, MissingTablesFamiliesAndRowsGiveZero) {
  // Pairs of gas and family that do not meet: gas 3 family 1 ends at 5060 cm-1, while gas 3 first
  // absorbs at 7660.
  const int none[][2] = {{2, 4}, {2, 6}, {3, 1}, {3, 2}, {4, 2}, {4, 6}};
  for (auto [g, f] : none)
    for (int row : {1, 100, 256})
      for (int i = 1; i <= 8; ++i) EXPECT_EQ(band_coefficients(g, f, row)(i), 0.0f) << g << f;
  for (int i = 1; i <= 8; ++i) {
    EXPECT_EQ(band_coefficients(1, 7, 1)(i), 0.0f);
    EXPECT_EQ(band_coefficients(1, 0, 1)(i), 0.0f);
    EXPECT_EQ(band_coefficients(1, 1, 0)(i), 0.0f);
    EXPECT_EQ(band_coefficients(1, 1, -14)(i), 0.0f);
    EXPECT_EQ(band_coefficients(1, 1, 257)(i), 0.0f);
  }
  // Nonzero values, so that a lookup returning zero for everything cannot pass.
  EXPECT_EQ(band_coefficients(1, 1, 101)(1), 61.97f);
  EXPECT_EQ(band_coefficients(4, 1, 1)(2), 2.437f);
}

TEST(GasTables, ContinuumAndOzoneTables) {
  const float h[15] = {0.0f,  0.19f, 0.15f, 0.12f, 0.1f,  0.09f, 0.1f, 0.12f,
                       0.15f, 0.17f, 0.2f,  0.24f, 0.28f, 0.33f, 0.0f};
  for (int k = 1; k <= 15; ++k) EXPECT_EQ(h2o_continuum(k), h[k - 1]) << k;
  const std::pair<int, float> telling[] = {{1, 0.0045f}, {19, 0.128f}, {53, 0.00025f}, {54, 0.0f},
                                           {55, 0.0f},   {56, 0.0f},   {57, 0.00056f}, {81, 303.0f},
                                           {82, 294.0f}, {102, 8.6f}};
  for (auto [k, v] : telling) EXPECT_EQ(ozone_absorption(k), v) << k;
}

}  // namespace
}  // namespace dov

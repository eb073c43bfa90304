#include "geometry/sun_distance.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "geometry/solar_position.h"

namespace dov {
namespace {

TEST(Varsol, MaximumOnFourthOfJanuary) {
  const float d = 1.0f - 0.01673f;
  EXPECT_EQ(varsol(4, 1), 1.0f / (d * d));
  EXPECT_NEAR(varsol(4, 1), 1.03432f, 1e-5f);
}

// 1 / (1 + e)^2 with e = 0.01673 at aphelion: the minimum over the year lies
// at day 186 or 187 (early July), and the factor is the extreme there.
TEST(Varsol, MinimumEarlyJulyAndBoundsOverTheYear) {
  const float at_aphelion = 1.0f / ((1.0f + 0.01673f) * (1.0f + 0.01673f));
  float lowest = 2.0f, highest = 0.0f;
  int lowest_day = 0;
  const int month_length[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int m = 1; m <= 12; ++m) {
    for (int d = 1; d <= month_length[m - 1]; ++d) {
      const float f = varsol(d, m);
      if (f < lowest) {
        lowest = f;
        lowest_day = day_number(d, m, 0);
      }
      highest = std::max(highest, f);
    }
  }
  EXPECT_TRUE(lowest_day == 186 || lowest_day == 187) << lowest_day;
  EXPECT_NEAR(lowest, at_aphelion, 2e-6f);
  EXPECT_EQ(highest, varsol(4, 1));
  EXPECT_NEAR(varsol(5, 7), 0.96737f, 2e-5f);  // day 186
}

TEST(Varsol, NeverAddsTheLeapDay) {
  // 29 February and 1 March are both day 60.
  EXPECT_EQ(varsol(1, 3), varsol(29, 2));
  EXPECT_NE(varsol(2, 3), varsol(1, 3));
}

}  // namespace
}  // namespace dov

/*
 * Resamples a measured BRDF table onto a direction grid: splie2 prepares the spline data in y2
 * once, then splin2 reads it for each cell.
 */
#include "surface/brdfgrid.h"

#include "surface/spline.h"
#include "util/constants.h"

namespace dov {

void brdfgrid(const BrdfDirGrid& dir, const BrdfAzGrid& az, const UserBrdfTable& user_table,
              const OffsetArray<float, 1, 10>& user_grid_cos,
              const OffsetArray<float, 1, 13>& user_grid_az, BrdfTable& table) {
  const int rows = dir.hi();
  const int columns = az.hi();
  for (int k = 1; k <= columns; ++k) {
    for (int j = 1; j <= rows; ++j) table(j, k) = 0.0f;
  }
  UserBrdfTable y2;
  splie2(user_grid_az, user_table, 10, 13, y2);
  for (int k = 1; k <= columns; ++k) {
    for (int j = 1; j <= rows; ++j) {
      // The relative azimuth of the models, within the table's 0 .. 2 pi.
      float phi = j < rows ? dir(-rows) + az(k) : dir(-rows);
      // One turn is enough for sums within -2 pi .. 4 pi: 1.0 + (-2.0) = -1.0 becomes about 5.28.
      // Exactly 2 pi stays, being the table's last node.
      if (phi < 0.0f) phi += two_pi;
      if (phi > two_pi) phi -= two_pi;
      table(j, k) = splin2(user_grid_cos, user_grid_az, user_table, y2, 10, 13, dir(j), phi);
    }
  }
}

}  // namespace dov

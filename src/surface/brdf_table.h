// The walk over a BRDF table that every analytic brdf routine shares.
#pragma once

#include "surface/brdf.h"

namespace dov {

// Fills rows 1..rows of columns 1..columns, with rows = dir.hi() and columns =
// az.hi(), by brdf(mu_s, mu_v, phi): incident cosine dir(0), outgoing cosine
// dir(j), relative azimuth dir(-rows) + az(k), or dir(-rows) alone in the last
// row, so that row `rows` repeats the observation-direction value in every
// column.
template <typename PointBrdf>
void fill_brdf_table(const BrdfDirGrid& dir, const BrdfAzGrid& az, BrdfTable& table,
                     PointBrdf brdf) {
  const int rows = dir.hi();
  const int columns = az.hi();
  const float mu_s = dir(0);
  for (int k = 1; k <= columns; ++k) {
    for (int j = 1; j <= rows; ++j) {
      const float phi = j < rows ? dir(-rows) + az(k) : dir(-rows);
      table(j, k) = brdf(mu_s, dir(j), phi);
    }
  }
}

}  // namespace dov

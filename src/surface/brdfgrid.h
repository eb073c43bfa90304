// A measured BRDF table interpolated onto the direction grid.
#pragma once

#include "surface/brdf.h"
#include "util/offset_array.h"

namespace dov {

// Element (i, k) of a measured table is the BRDF at user_grid_cos(i) (cosines
// of 85, 80, 70, ..., 10, 0 degrees) and user_grid_az(k) (0, 30, ..., 360
// degrees, in radians).
using UserBrdfTable = OffsetArray2<float, 1, 10, 1, 13>;

// brdfgrid: rows 1..rows (rows = dir.hi()) of columns 1..columns (columns =
// az.hi()) of `table` from the bicubic spline of `user_table` at the cosine
// dir(j) and, as a model's brdf routine, the relative azimuth dir(-rows) +
// az(k) (dir(-rows) alone in the last row), brought into the table's 0 .. 2
// pi. dir(0) is not read; the last row is interpolated at the cosine stored
// there like the others.
void brdfgrid(const BrdfDirGrid& dir, const BrdfAzGrid& az, const UserBrdfTable& user_table,
              const OffsetArray<float, 1, 10>& user_grid_cos,
              const OffsetArray<float, 1, 13>& user_grid_az, BrdfTable& table);

}  // namespace dov

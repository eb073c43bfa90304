// Correction of the solar irradiance for the Earth-Sun distance.
#pragma once

namespace dov {

// Squared ratio of the mean to the actual Earth-Sun distance on `day` /
// `month` (no leap day): 1 / (1 - 0.01673 cos(0.9856 (j - 4) pi / 180))^2, with
// j the day of the year; about 0.967 (early July) to 1.034 (4 January).
// 32-bit arithmetic.
float varsol(int day, int month);

}  // namespace dov

/*
 * Turns a date into an irradiance factor through day_number and a cosine distance.
 */
#include "geometry/sun_distance.h"

#include <cmath>

#include "geometry/solar_position.h"
#include "util/constants.h"

namespace dov {

float varsol(int day, int month) {
  const int j = day_number(day, month, 0);
  const float om = 0.9856f * static_cast<float>(j - 4) * pi / 180.0f;
  // Distance relative to its mean, smallest (0.98327) at j = 4.
  const float d = 1.0f - 0.01673f * std::cos(om);
  return 1.0f / (d * d);
}

}  // namespace dov

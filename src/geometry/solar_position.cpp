/*
 * Computes the sun's zenith and azimuth for a date, universal time and place. possol turns the
 * date into a day of the year, passes it to pos_fft for the angles, then reports a sun below the
 * horizon.
 */
#include "geometry/solar_position.h"

#include <cmath>

#include "util/constants.h"

namespace dov {

int day_number(int day, int month, int year) {
  int day_of_year = 0;
  if (month <= 2) {
    day_of_year = 31 * (month - 1) + day;
  } else if (month <= 8) {
    // One day comes off for each even month passed, and 2 more for February: 1 August gives 217 -
    // 3 - 2 + 1 = 213.
    day_of_year = 31 * (month - 1) - (month - 1) / 2 - 2 + day;
  } else {
    day_of_year = 31 * (month - 1) - (month - 2) / 2 - 2 + day;
  }
  if (month >= 3 && year != 0 && year % 4 == 0) day_of_year += 1;
  return day_of_year;
}

SolarAngles pos_fft(int day_of_year, float universal_time, float longitude, float latitude) {
  // Day angle, radians.
  const float g = static_cast<float>(day_of_year) * two_pi / 365.0f;

  // Equation of time, radians.
  const float et = 0.001868f * std::cos(g) + 0.000075f - 0.032077f * std::sin(g) -
                   0.014615f * std::cos(2.0f * g) - 0.040849f * std::sin(2.0f * g);

  // True solar time, hours, and the hour angle, radians.
  const float tsv = (universal_time + longitude / 15.0f) + et * 12.0f * 60.0f / pi / 60.0f;
  // Needs no wrapping to one day, as only its sine and cosine are used.
  const float ah = (tsv - 12.0f) * 15.0f * deg_to_rad;

  // Declination, radians.
  const float delta = 0.006918f - 0.399912f * std::cos(g) + 0.070257f * std::sin(g) -
                      0.006758f * std::cos(2.0f * g) + 0.000907f * std::sin(2.0f * g) -
                      0.002697f * std::cos(3.0f * g) + 0.00148f * std::sin(3.0f * g);

  const float lat = latitude * deg_to_rad;
  const float elev =
      std::asin(std::cos(delta) * std::cos(lat) * std::cos(ah) + std::sin(delta) * std::sin(lat));

  float az_sin = std::cos(delta) * std::sin(ah) / std::cos(elev);
  // Rounding can push the ratio just past 1, where asin would return NaN.
  if (std::abs(az_sin) - 1.0f > 0.0f) az_sin = az_sin > 0.0f ? 1.0f : -1.0f;
  const float az_cos =
      (std::cos(delta) * std::sin(lat) * std::cos(ah) - std::sin(delta) * std::cos(lat)) /
      std::cos(elev);

  // Azimuth counted from south toward west, then turned to count from north.
  float az = std::asin(az_sin);
  // asin reaches only 90 degrees either side of south; a sun on the north side is mirrored.
  if (az_cos <= 0.0f) az = pi - az;
  if (az_cos > 0.0f && az_sin <= 0.0f) az = az + two_pi;
  // A morning sun at -30 degrees from south became 330 above; adding 180 gives 510, brought back
  // to 150, south-east.
  az = az + pi;
  if (az > two_pi) az = az - two_pi;

  SolarAngles angles;
  angles.solar_zenith = 90.0f - elev * 180.0f / pi;
  angles.solar_azimuth = az / deg_to_rad;
  return angles;
}

SolarAngles possol(DoviIer& ier, Report& report, int month, int day, float universal_time,
                   float longitude, float latitude) {
  // Year 0 means no leap day, so 29 February and 1 March both give 60.
  const int day_of_year = day_number(day, month, 0);
  const SolarAngles angles = pos_fft(day_of_year, universal_time, longitude, latitude);
  // The angles are returned even then.
  if (angles.solar_zenith > 90.0f) print_error(ier, report, "The sun is not raised");
  return angles;
}

}  // namespace dov

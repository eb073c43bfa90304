// Solar position from date, universal time and place, with Spencer's Fourier
// series for the declination and the equation of time.
#pragma once

#include "util/print_error.h"
#include "util/report_format.h"

namespace dov {

// Solar zenith angle (degrees, 0..90 for a risen sun) and azimuth (degrees,
// 0..360 from north, clockwise).
struct SolarAngles {
  float solar_zenith = 0.0f;
  float solar_azimuth = 0.0f;
};

// Day of the year (1..365, 366 in a leap year) of `day` / `month`. `year` 0
// means no year is given: no leap day. Any other year divisible by 4 adds the
// leap day from March on.
int day_number(int day, int month, int year);

// Solar angles for day of the year `day_of_year`, `universal_time` in decimal
// hours, `longitude` (east positive) and `latitude` (north positive), degrees.
// 32-bit arithmetic. The day angle uses the day number itself, not the day
// number minus one.
SolarAngles pos_fft(int day_of_year, float universal_time, float longitude, float latitude);

// Solar angles for a date of no particular year (1 March is always day 60).
// A sun below the horizon (zenith above 90 degrees) is reported as
// "The sun is not raised"; the angles are returned in either case.
SolarAngles possol(DoviIer& ier, Report& report, int month, int day, float universal_time,
                   float longitude, float latitude);

}  // namespace dov

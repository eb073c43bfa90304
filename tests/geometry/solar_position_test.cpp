#include "geometry/solar_position.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <sstream>

namespace dov {
namespace {

TEST(DayNumber, TellingDates) {
  EXPECT_EQ(day_number(1, 3, 0), 60);
  EXPECT_EQ(day_number(1, 8, 0), 213);
  EXPECT_EQ(day_number(1, 9, 0), 244);
  EXPECT_EQ(day_number(31, 12, 0), 365);
  EXPECT_EQ(day_number(1, 3, 2004), 61);
  EXPECT_EQ(day_number(29, 2, 2004), 60);  // the leap day itself needs no correction
  EXPECT_EQ(day_number(31, 12, 2004), 366);
  EXPECT_EQ(day_number(31, 12, 2001), 365);
}

// Every date of a common and of a leap year against the civil calendar.
TEST(DayNumber, MatchesCalendarForEveryDate) {
  using namespace std::chrono;
  for (int y : {2001, 2004}) {
    const sys_days jan1 = year{y} / January / 1;
    for (sys_days d = jan1; d < sys_days{year{y + 1} / January / 1}; d += days{1}) {
      const year_month_day ymd{d};
      const int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
      const int dd = static_cast<int>(static_cast<unsigned>(ymd.day()));
      const int expected = static_cast<int>((d - jan1).count()) + 1;
      ASSERT_EQ(day_number(dd, m, y), expected) << y << "-" << m << "-" << dd;
      if (y == 2001) {
        ASSERT_EQ(day_number(dd, m, 0), expected) << m << "-" << dd;
      }
    }
  }
}

// The universal time of local noon (solar azimuth crossing 180 degrees at
// 45 N on the Greenwich meridian), found by bisection.
float solar_noon_ut(int month, int day) {
  const int doy = day_number(day, month, 0);
  float lo = 11.0f, hi = 13.0f;
  for (int i = 0; i < 40; ++i) {
    const float mid = 0.5f * (lo + hi);
    if (pos_fft(doy, mid, 0.0f, 45.0f).solar_azimuth < 180.0f) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return 0.5f * (lo + hi);
}

// At 12 UT on longitude 0 the hour angle is the equation of time alone: local
// noon falls at 12 h minus the equation of time. Published values (apparent
// minus mean solar time) at its extrema, where a one-day shift does not matter.
TEST(PosFft, NoonOnGreenwichFollowsTheEquationOfTime) {
  struct Case {
    int month, day;
    double eot_minutes;
  } cases[] = {{2, 11, -14.2}, {5, 14, 3.7}, {7, 26, -6.5}, {11, 3, 16.4}};
  for (const auto& c : cases) {
    const double noon_minutes = (solar_noon_ut(c.month, c.day) - 12.0) * 60.0;
    EXPECT_NEAR(-noon_minutes, c.eot_minutes, 0.5) << c.month << "/" << c.day;
  }
}

TEST(PosFft, MorningSunIsEastAndAfternoonSunWest) {
  struct Case {
    int month, day;
    float ut, lat;
  } cases[] = {{6, 21, 7.0f, 45.0f},
               {6, 21, 9.0f, 45.0f},
               {3, 21, 10.0f, 30.0f},
               {12, 21, 9.5f, 50.0f},
               {9, 1, 8.0f, -30.0f}};
  for (const auto& c : cases) {
    const int doy = day_number(c.day, c.month, 0);
    const float morning = pos_fft(doy, c.ut, 0.0f, c.lat).solar_azimuth;
    const float afternoon = pos_fft(doy, 24.0f - c.ut, 0.0f, c.lat).solar_azimuth;
    EXPECT_GT(morning, 0.0f) << c.ut << " " << c.lat;
    EXPECT_LT(morning, 180.0f) << c.ut << " " << c.lat;
    EXPECT_GT(afternoon, 180.0f) << c.ut << " " << c.lat;
    EXPECT_LT(afternoon, 360.0f) << c.ut << " " << c.lat;
  }
}

// Independent solar position: the low-precision formulas of the Astronomical
// Almanac (mean longitude and anomaly, ecliptic longitude, obliquity, right
// ascension, sidereal time), in 64-bit arithmetic, for the year 2001.
struct SunDirection {
  double zenith_deg, azimuth_deg;
};

SunDirection almanac_sun(int month, int day, double ut, double lon_deg, double lat_deg) {
  using namespace std::chrono;
  constexpr double rad = 3.14159265358979323846 / 180.0;
  const sys_days date = year{2001} / month / day;
  const sys_days j2000 = year{2000} / January / 1;
  const double n = static_cast<double>((date - j2000).count()) - 0.5 + ut / 24.0;

  const double mean_lon = std::fmod(280.460 + 0.9856474 * n, 360.0);
  const double anomaly = std::fmod(357.528 + 0.9856003 * n, 360.0) * rad;
  const double ecl_lon =
      (mean_lon + 1.915 * std::sin(anomaly) + 0.020 * std::sin(2 * anomaly)) * rad;
  const double obliquity = (23.439 - 0.0000004 * n) * rad;
  const double ra = std::atan2(std::cos(obliquity) * std::sin(ecl_lon), std::cos(ecl_lon));
  const double dec = std::asin(std::sin(obliquity) * std::sin(ecl_lon));

  const double gmst_h = 6.697375 + 0.0657098242 * n + ut;
  const double hour_angle = (gmst_h * 15.0 + lon_deg) * rad - ra;
  const double lat = lat_deg * rad;
  const double elev = std::asin(std::sin(dec) * std::sin(lat) +
                                std::cos(dec) * std::cos(lat) * std::cos(hour_angle));
  double az = std::atan2(
      -std::cos(dec) * std::sin(hour_angle),
      std::sin(dec) * std::cos(lat) - std::cos(dec) * std::sin(lat) * std::cos(hour_angle));
  if (az < 0) az += 2 * 3.14159265358979323846;
  return {90.0 - elev / rad, az / rad};
}

// Angle between two sun directions, degrees.
double separation_deg(double z1, double a1, double z2, double a2) {
  constexpr double rad = 3.14159265358979323846 / 180.0;
  const double c = std::cos(z1 * rad) * std::cos(z2 * rad) +
                   std::sin(z1 * rad) * std::sin(z2 * rad) * std::cos((a1 - a2) * rad);
  return std::acos(std::fmin(1.0, c)) / rad;
}

// The Fourier series, evaluated at the day number rather than the day before,
// is good to about half a degree.
TEST(PosFft, AgreesWithAlmanacFormulasWithinHalfADegree) {
  struct Case {
    int month, day;
    float ut, lon, lat;
  } cases[] = {{1, 15, 10.0f, 2.35f, 48.85f},   {3, 21, 14.5f, -77.0f, 38.9f},
               {6, 21, 6.0f, 139.7f, 35.7f},    {8, 10, 20.0f, -118.2f, 34.0f},
               {9, 23, 12.0f, 18.4f, -33.9f},   {11, 5, 1.0f, 151.2f, -33.9f},
               {12, 21, 15.0f, -43.2f, -22.9f}, {4, 30, 9.25f, 0.0f, 0.0f},
               {7, 4, 16.0f, -3.7f, 64.1f},     {2, 28, 5.5f, 77.2f, 28.6f}};
  for (const auto& c : cases) {
    const SolarAngles a = pos_fft(day_number(c.day, c.month, 0), c.ut, c.lon, c.lat);
    const SunDirection ref = almanac_sun(c.month, c.day, c.ut, c.lon, c.lat);
    ASSERT_LT(ref.zenith_deg, 85.0);
    EXPECT_LT(separation_deg(a.solar_zenith, a.solar_azimuth, ref.zenith_deg, ref.azimuth_deg), 0.5)
        << c.month << "/" << c.day << " " << c.ut << " h";
    EXPECT_NEAR(a.solar_zenith, ref.zenith_deg, 0.5) << c.month << "/" << c.day;
  }
}

// The latitude at which the sun of 21 June, 6 UT on Greenwich stands exactly
// at zenith 90.0 (32-bit), found by bisection on the latitude.
TEST(Possol, SunExactlyOnTheHorizonPassesAndJustBelowFails) {
  const int doy = day_number(21, 6, 0);
  float lo = -60.0f, hi = 10.0f;  // zenith above 90 at lo, below at hi
  ASSERT_GT(pos_fft(doy, 6.0f, 0.0f, lo).solar_zenith, 90.0f);
  ASSERT_LT(pos_fft(doy, 6.0f, 0.0f, hi).solar_zenith, 90.0f);
  while (std::nextafter(lo, hi) != hi) {
    const float mid = lo + 0.5f * (hi - lo);
    if (mid == lo || mid == hi) break;
    (pos_fft(doy, 6.0f, 0.0f, mid).solar_zenith > 90.0f ? lo : hi) = mid;
  }
  float on_horizon = hi;
  for (int i = 0; i < 64 && pos_fft(doy, 6.0f, 0.0f, on_horizon).solar_zenith != 90.0f; ++i) {
    on_horizon = std::nextafter(on_horizon, 90.0f);
  }
  ASSERT_EQ(pos_fft(doy, 6.0f, 0.0f, on_horizon).solar_zenith, 90.0f);

  std::ostringstream out;
  Report report(out);
  DoviIer ier;
  const SolarAngles at90 = possol(ier, report, 6, 21, 6.0f, 0.0f, on_horizon);
  EXPECT_EQ(at90.solar_zenith, 90.0f);
  EXPECT_EQ(ier.error_flag, 0);
  EXPECT_EQ(out.str(), "");

  // 0.01 degree lower: about 0.01 degree of latitude farther south.
  float below = on_horizon;
  while (pos_fft(doy, 6.0f, 0.0f, below).solar_zenith < 90.01f) below -= 0.0005f;
  const SolarAngles sunk = possol(ier, report, 6, 21, 6.0f, 0.0f, below);
  EXPECT_NEAR(sunk.solar_zenith, 90.01f, 0.002f);
  EXPECT_EQ(ier.error_flag, 1);
  EXPECT_EQ(out.str(), "The sun is not raised\n");
}

TEST(Possol, IgnoresLeapYearsAndReturnsTheAnglesOfPosFft) {
  std::ostringstream out;
  Report report(out);
  DoviIer ier;
  const SolarAngles a = possol(ier, report, 3, 1, 10.5f, 12.0f, 40.0f);
  const SolarAngles b = pos_fft(60, 10.5f, 12.0f, 40.0f);
  EXPECT_EQ(a.solar_zenith, b.solar_zenith);
  EXPECT_EQ(a.solar_azimuth, b.solar_azimuth);
  EXPECT_EQ(ier.error_flag, 0);
}

TEST(Possol, NightSideStillReturnsTheAngles) {
  std::ostringstream out;
  Report report(out);
  DoviIer ier;
  const SolarAngles a = possol(ier, report, 6, 21, 0.0f, 0.0f, 45.0f);  // midnight
  EXPECT_NEAR(a.solar_zenith, 90.0f + 45.0f - 23.44f, 0.6f);
  EXPECT_EQ(ier.error_flag, 1);
}

}  // namespace
}  // namespace dov

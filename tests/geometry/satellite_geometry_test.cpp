#include "geometry/satellite_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "geometry/solar_position.h"

namespace dov {
namespace {

constexpr double deg = 3.14159265358979323846 / 180.0;

using GeoRoutine = void (*)(DoviIer&, Report&, int, int, float, int, int, ObservationGeometry&);

struct Imager {
  const char* name;
  GeoRoutine routine;
  double column_centre, deg_per_column, line_centre, deg_per_line;
  double orbit_radius_km, sub_longitude;
  float noon_ut;  // local noon at the sub-satellite point
};

const Imager imagers[] = {
    {"Meteosat", posmto, 2500.5, 0.0036, 1250.5, 0.0072, 42164.0, 0.0, 12.0f},
    {"GOES East", posge, 6498.5, 0.001384935, 8665.5, 0.0011540015, 42107.0, -75.0, 17.0f},
    {"GOES West", posgw, 6498.5, 0.001384935, 8665.5, 0.0011540015, 42147.0, -135.0, 21.0f},
};

class Geostationary : public ::testing::TestWithParam<Imager> {
 protected:
  std::ostringstream out;
  Report report{out};
  DoviIer ier;
};

TEST_P(Geostationary, CentrePixelSeesTheSubSatellitePoint) {
  const Imager& im = GetParam();
  for (int dc : {0, 1}) {
    for (int dl : {0, 1}) {
      ObservationGeometry g;
      const int column = static_cast<int>(im.column_centre) + dc;
      const int line = static_cast<int>(im.line_centre) + dl;
      im.routine(ier, report, 3, 21, im.noon_ut, column, line, g);
      ASSERT_EQ(ier.error_flag, 0);
      EXPECT_NEAR(g.latitude, 0.0f, 0.05f);
      EXPECT_NEAR(g.longitude, im.sub_longitude, 0.05f);
      EXPECT_NEAR(g.view_zenith, 0.0f, 0.05f);
      EXPECT_LT(g.solar_zenith, 3.0f);  // equinox noon on the equator
    }
  }
}

// The disc ends where the line of sight grazes the equator: a scan angle of
// asin(6378.155 km / orbit radius). The last pixel before it looks at the
// limb; the next one is off the disc, reported, and writes nothing.
TEST_P(Geostationary, LimbPixelNearNinetyDegreesThenOffTheDisc) {
  const Imager& im = GetParam();
  const int line = static_cast<int>(im.line_centre);
  const double limb_column =
      im.column_centre + std::asin(6378.155 / im.orbit_radius_km) / deg / im.deg_per_column;
  int column = static_cast<int>(im.column_centre);
  ObservationGeometry last;
  for (;; ++column) {
    ObservationGeometry g;
    im.routine(ier, report, 6, 21, im.noon_ut, column, line, g);
    if (ier.error_flag == 1) break;
    last = g;
    ASSERT_LT(column, 20000);
  }
  EXPECT_NEAR(column, limb_column, 1.0);
  EXPECT_GT(last.view_zenith, 88.0f);
  EXPECT_LE(last.view_zenith, 90.0f);
  EXPECT_EQ(out.str(), "no possibility to compute lat. and long.\n");

  ObservationGeometry untouched;
  untouched.solar_zenith = -1.0f;
  untouched.view_zenith = -2.0f;
  untouched.longitude = -3.0f;
  DoviIer fresh;
  im.routine(fresh, report, 6, 21, im.noon_ut, column + 10, line, untouched);
  EXPECT_EQ(fresh.error_flag, 1);
  EXPECT_EQ(untouched.solar_zenith, -1.0f);
  EXPECT_EQ(untouched.view_zenith, -2.0f);
  EXPECT_EQ(untouched.longitude, -3.0f);
}

// An off-centre pixel against a 64-bit ray traced to the ellipsoid
// (6378.155 / 6356.752 km): the routines give the geocentric latitude of the
// intersection, and the view azimuth points from the pixel toward the
// sub-satellite point.
TEST_P(Geostationary, OffCentrePixelMatchesRayTracedEllipsoid) {
  const Imager& im = GetParam();
  const double a = 6378.155, b = 6356.752, r = im.orbit_radius_km;
  // About 3 degrees west-east and 2 degrees south-north off the centre.
  const int column = static_cast<int>(im.column_centre - 3.0 / im.deg_per_column);
  const int line = static_cast<int>(im.line_centre - 2.0 / im.deg_per_line);
  const double ax = (column - im.column_centre) * im.deg_per_column * deg;
  const double ty = std::tan((line - im.line_centre) * im.deg_per_line * deg);
  // Line of sight from the satellite at (r, 0, 0): (-1, -tan ax, ty / cos ax).
  const double dx = -1.0, dy = -std::tan(ax), dz = ty / std::cos(ax);
  const double qa = (dx * dx + dy * dy) / (a * a) + dz * dz / (b * b);
  const double qb = 2.0 * r * dx / (a * a);
  const double qc = r * r / (a * a) - 1.0;
  const double t = (-qb - std::sqrt(qb * qb - 4.0 * qa * qc)) / (2.0 * qa);
  const double x = r + t * dx, y = t * dy, z = t * dz;
  const double lat = std::atan2(z, std::hypot(x, y)) / deg;  // geocentric
  const double lon = std::atan2(y, x) / deg + im.sub_longitude;

  ObservationGeometry g;
  im.routine(ier, report, 6, 21, im.noon_ut, column, line, g);
  ASSERT_EQ(ier.error_flag, 0);
  EXPECT_NEAR(g.latitude, lat, 0.01);
  EXPECT_NEAR(g.longitude, lon, 0.01);

  // Great-circle azimuth from the pixel to the sub-satellite point.
  const double dlon = (im.sub_longitude - g.longitude) * deg, phi = g.latitude * deg;
  double az = std::atan2(std::sin(dlon), -std::sin(phi) * std::cos(dlon)) / deg;
  if (az < 0) az += 360.0;
  EXPECT_NEAR(g.view_azimuth, az, 0.01);

  // Spherical law of sines between the Earth centre, pixel and satellite.
  const double nadir = std::acos(-(dx * 1.0) / std::sqrt(dx * dx + dy * dy + dz * dz));
  EXPECT_NEAR(g.view_zenith, std::asin(r / a * std::sin(nadir)) / deg, 0.3);

  const SolarAngles sun = possol(ier, report, 6, 21, im.noon_ut, g.longitude, g.latitude);
  EXPECT_EQ(g.solar_zenith, sun.solar_zenith);
  EXPECT_EQ(g.solar_azimuth, sun.solar_azimuth);
}

TEST_P(Geostationary, SunBelowHorizonLeavesTheViewAnglesUnwritten) {
  const Imager& im = GetParam();
  ObservationGeometry g;
  g.view_zenith = -7.0f;
  g.view_azimuth = -8.0f;
  im.routine(ier, report, 6, 21, im.noon_ut + 12.0f, static_cast<int>(im.column_centre),
             static_cast<int>(im.line_centre), g);
  EXPECT_EQ(ier.error_flag, 1);
  EXPECT_EQ(out.str(), "The sun is not raised\n");
  EXPECT_GT(g.solar_zenith, 90.0f);
  EXPECT_NEAR(g.longitude, im.sub_longitude, 0.05f);
  EXPECT_EQ(g.view_zenith, -7.0f);
  EXPECT_EQ(g.view_azimuth, -8.0f);
}

INSTANTIATE_TEST_SUITE_P(Imagers, Geostationary, ::testing::ValuesIn(imagers),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (auto& ch : n) {
                             if (ch == ' ') ch = '_';
                           }
                           return n;
                         });

// Nadir track of a circular orbit of inclination i (cos i = -0.1557448) over a
// turning Earth, 64-bit spherical trigonometry.
struct Track {
  double lat, lon;
};
Track nadir_track(double node_lon, double u, double dt) {
  const double sin_i = 0.9877973, cos_i = -0.1557448;
  const double lat = std::asin(sin_i * std::sin(u)) / deg;
  const double lon =
      node_lon + std::atan2(cos_i * std::sin(u), std::cos(u)) / deg - 360.0 * dt / 86400.0;
  return {lat, lon};
}

double angle_diff(double a, double b) { return std::remainder(a - b, 360.0); }

TEST(Posnoa, NadirColumnFollowsTheOrbitTrackInAllQuadrants) {
  const double rate = 0.0010268319;
  for (float am_pm : {1.0f, -1.0f}) {
    for (float minutes : {0.0f, 8.0f, 25.0f, 40.0f, -8.0f, -30.0f}) {
      std::ostringstream out;
      Report report(out);
      DoviIer ier;
      ObservationGeometry g;
      const float node_time = 10.0f;
      const float ut = node_time + minutes / 60.0f;
      posnoa(ier, report, 6, 21, ut, 1024, 20.0f, node_time, am_pm, g);
      const double dt = 3600.0 * ut - 3600.0 * node_time;
      // Both orbits fly the same way from their ascending node.
      const Track t = nadir_track(20.0, dt * rate, dt);
      EXPECT_NEAR(g.latitude, t.lat, 0.01) << am_pm << " " << minutes;
      EXPECT_NEAR(angle_diff(g.longitude, t.lon), 0.0, 0.02) << am_pm << " " << minutes;
    }
  }
}

// An ascending node is where the satellite crosses the equator going north:
// the NOAA afternoon satellites ascend in daylight, as the morning ones
// descend. Through the node the latitude of every column increases, on the
// afternoon orbit as on the morning one (it fell, 21.1, 0.2, -20.7 degrees
// at 19.7, 19.8, 19.9 h for a node at 19.8 h): the node and the time give
// the whole geometry. Each pixel lies at the Earth-centre angle from the
// sub-satellite point that its view zenith gives, d = vz - asin(sin vz / r)
// for an orbit r Earth radii out.
TEST(Posnoa, BothOrbitsFlyNorthThroughTheAscendingNode) {
  const double r = 1.1348352;
  for (int column : {600, 1024, 1700}) {
    float previous = -91.0f;
    for (float ut : {19.7f, 19.75f, 19.8f, 19.85f, 19.9f}) {
      ObservationGeometry am, pm, nadir;
      std::ostringstream out;
      Report report(out);
      DoviIer ier;
      posnoa(ier, report, 7, 1, ut, column, -100.0f, 19.8f, 1.0f, am);
      posnoa(ier, report, 7, 1, ut, column, -100.0f, 19.8f, -1.0f, pm);
      posnoa(ier, report, 7, 1, ut, 1024, -100.0f, 19.8f, -1.0f, nadir);
      ASSERT_EQ(ier.error_flag, 0) << ut;
      EXPECT_GT(pm.latitude, previous) << column << " " << ut;
      previous = pm.latitude;
      EXPECT_EQ(pm.latitude, am.latitude);
      EXPECT_EQ(pm.longitude, am.longitude);
      EXPECT_EQ(pm.view_zenith, am.view_zenith);
      EXPECT_EQ(pm.view_azimuth, am.view_azimuth);
      // Great-circle angle between the pixel and the sub-satellite point.
      const double p1 = pm.latitude * deg, p2 = nadir.latitude * deg;
      const double dlon = (nadir.longitude - pm.longitude) * deg;
      const double c = std::sin(p1) * std::sin(p2) + std::cos(p1) * std::cos(p2) * std::cos(dlon);
      const double arc = std::acos(std::min(1.0, c)) / deg;
      const double vz = pm.view_zenith * deg;
      EXPECT_NEAR(arc, (vz - std::asin(std::sin(vz) / r)) / deg, 0.01) << column << " " << ut;
    }
    EXPECT_GT(previous, 15.0f) << column;
  }
}

TEST(Posnoa, AtTheNodeThePixelIsOnTheEquatorAndColumn1024HasAzimuthZero) {
  std::ostringstream out;
  Report report(out);
  DoviIer ier;
  ObservationGeometry g;
  posnoa(ier, report, 3, 21, 12.5f, 1024, 5.0f, 12.5f, 1.0f, g);
  ASSERT_EQ(ier.error_flag, 0);
  EXPECT_NEAR(g.latitude, 0.0f, 0.01f);
  EXPECT_NEAR(g.longitude, 5.0f, 0.05f);
  EXPECT_EQ(g.view_azimuth, 0.0f);
  EXPECT_LT(g.view_zenith, 0.05f);
}

// The scan edges look at +-55.385 degrees from an orbit 1.1348352 Earth radii
// out: a view zenith of about 69 degrees on both sides. Every pixel sees the
// satellite along the great circle toward the sub-satellite point (column
// 1024); the azimuth comes out in -180..180.
TEST(Posnoa, ViewPointsTowardTheSubSatellitePoint) {
  for (float am_pm : {1.0f, -1.0f}) {
    std::ostringstream out;
    Report report(out);
    DoviIer ier;
    ObservationGeometry left, right, nadir;
    posnoa(ier, report, 6, 21, 10.2f, 1, 30.0f, 10.0f, am_pm, left);
    posnoa(ier, report, 6, 21, 10.2f, 2048, 30.0f, 10.0f, am_pm, right);
    posnoa(ier, report, 6, 21, 10.2f, 1024, 30.0f, 10.0f, am_pm, nadir);
    ASSERT_EQ(ier.error_flag, 0);
    EXPECT_NEAR(left.view_zenith, 69.07f, 0.05f);
    EXPECT_FLOAT_EQ(left.view_zenith, right.view_zenith);
    for (int column : {1, 300, 1000, 1100, 1700, 2048}) {
      ObservationGeometry g;
      posnoa(ier, report, 6, 21, 10.2f, column, 30.0f, 10.0f, am_pm, g);
      const double dlon = (nadir.longitude - g.longitude) * deg;
      const double p1 = g.latitude * deg, p2 = nadir.latitude * deg;
      const double az =
          std::atan2(std::sin(dlon) * std::cos(p2),
                     std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dlon)) /
          deg;
      EXPECT_NEAR(angle_diff(g.view_azimuth, az), 0.0, 0.05) << am_pm << " " << column;
      EXPECT_GE(g.view_azimuth, -180.0f);
      EXPECT_LE(g.view_azimuth, 180.0f);
    }
  }
}

TEST(Posnoa, SunBelowHorizonLeavesTheViewAnglesUnwritten) {
  std::ostringstream out;
  Report report(out);
  DoviIer ier;
  ObservationGeometry g;
  g.view_zenith = -7.0f;
  g.view_azimuth = -8.0f;
  posnoa(ier, report, 6, 21, 0.0f, 1500, 0.0f, 0.0f, 1.0f, g);  // midnight on Greenwich
  EXPECT_EQ(ier.error_flag, 1);
  EXPECT_EQ(out.str(), "The sun is not raised\n");
  EXPECT_GT(g.solar_zenith, 90.0f);
  EXPECT_EQ(g.view_zenith, -7.0f);
  EXPECT_EQ(g.view_azimuth, -8.0f);
}

TEST(NadirView, HrvAndTmViewStraightDownWithPossolSun) {
  for (auto routine : {posspo, poslan}) {
    for (float ut : {10.0f, 23.0f}) {  // day and night at 2 E, 48 N
      std::ostringstream out;
      Report report(out);
      DoviIer ier, ref_ier;
      ObservationGeometry g;
      g.view_zenith = 5.0f;
      g.view_azimuth = 6.0f;
      g.longitude = 99.0f;
      routine(ier, report, 7, 14, ut, 2.0f, 48.0f, g);
      const SolarAngles sun = possol(ref_ier, report, 7, 14, ut, 2.0f, 48.0f);
      EXPECT_EQ(g.view_zenith, 0.0f);
      EXPECT_EQ(g.view_azimuth, 0.0f);
      EXPECT_EQ(g.solar_zenith, sun.solar_zenith);
      EXPECT_EQ(g.solar_azimuth, sun.solar_azimuth);
      EXPECT_EQ(g.longitude, 99.0f);
      EXPECT_EQ(ier.error_flag, ref_ier.error_flag);
    }
  }
}

}  // namespace
}  // namespace dov

#include "geometry/satellite_geometry.h"

#include <cmath>

#include "geometry/solar_position.h"
#include "util/constants.h"

namespace dov {

namespace {

// The satellite routines use this value of pi.
constexpr float pi_sat = 3.1415925f;
constexpr float rad_to_deg = 57.295784f;

// One geostationary imager. Earth radii 6378.155 km (equatorial) and
// 6356.752 km (polar); orbit radius r km. The two constants under the square
// root are (r / 6378.155)^2 and that minus 1, the view-zenith factor is
// r / 6378.155 and the off-disc threshold 1 / (1 - (6378.155 / r)^2).
struct Geostationary {
  float column_centre, deg_per_column;
  float line_centre, deg_per_line;
  float g_max;
  float orbit_radius;
  float sq_a, sq_b;
  bool shifted;         // longitude of the satellite not 0:
  float lon_satellite;  //   degrees subtracted from the longitude
  float lon_shift_rad;  //   radians added in the view azimuth
  float view_zenith_factor;
};

constexpr Geostationary meteosat{2500.5f,   0.0036f,   1250.5f, 0.0072f, 1.0234185f, 42164.0f,
                                 43.70121f, 42.70121f, false,   0.0f,    0.0f,       6.610689f};
constexpr Geostationary goes_east{6498.5f,    0.001384935f, 8665.5f,    0.0011540015f,
                                  1.0234835f, 42107.0f,     43.58314f,  42.58314f,
                                  true,       75.0f,        1.3089969f, 6.6017523f};
constexpr Geostationary goes_west{6498.5f,    0.001384935f, 8665.5f,    0.0011540015f,
                                  1.0234379f, 42147.0f,     43.66598f,  42.66598f,
                                  true,       135.0f,       2.3561945f, 6.6080236f};

void geostationary(const Geostationary& c, DoviIer& ier, Report& report, int month, int day,
                   float universal_time, int column, int line, ObservationGeometry& geom) {
  // Scan angles of the pixel: east-west (radians) and the north-south tangent.
  const float ax = (static_cast<float>(column) - c.column_centre) * c.deg_per_column * deg_to_rad;
  const float tx = std::tan(ax);
  const float ty =
      std::tan((static_cast<float>(line) - c.line_centre) * c.deg_per_line * deg_to_rad);

  // Line of sight against the ellipsoid (polar axis stretched by 1.003367).
  const float f = ((ty * 1.003367f) * (ty * 1.003367f) + 1.0f) * (tx * tx + 1.0f);
  const float g = 1.0f / (1.0f / f);
  if (g > c.g_max) {
    print_error(ier, report, "no possibility to compute lat. and long.");
    return;
  }

  // Slant range (km), geodetic latitude and longitude from the satellite.
  const float r = (c.orbit_radius - std::sqrt(c.sq_a - g * c.sq_b) * 6378.155f) / g;
  const float lat_rad =
      std::atan(std::tan(std::asin(ty * r / std::cos(ax) / 6356.752f)) * 6356.752f / 6378.155f);
  const float lon_rad = std::atan(-(tx * r) / (c.orbit_radius - r));

  const float latitude = lat_rad * rad_to_deg;
  const float longitude = c.shifted ? lon_rad * rad_to_deg - c.lon_satellite : lon_rad * rad_to_deg;
  geom.latitude = latitude;
  geom.longitude = longitude;

  const SolarAngles sun = possol(ier, report, month, day, universal_time, longitude, latitude);
  geom.solar_zenith = sun.solar_zenith;
  geom.solar_azimuth = sun.solar_azimuth;
  if (ier.error_flag == 1) return;

  geom.view_zenith =
      std::asin(std::sqrt((g - 1.0f) * (1.0f / f)) * c.view_zenith_factor) * 180.0f / pi_sat;
  const float lon_term = pi_sat * longitude / 180.0f;
  const float az_arg = c.shifted ? lon_term + c.lon_shift_rad : lon_term;
  geom.view_azimuth =
      (std::atan2(std::tan(az_arg), std::sin(pi_sat * latitude / 180.0f)) + pi_sat) * 180.0f /
      pi_sat;
}

}  // namespace

PixelRange satellite_pixel_range(int geom_code) {
  auto image = [](const Geostationary& g) {
    return PixelRange{static_cast<int>(2.0f * g.column_centre) - 1,
                      static_cast<int>(2.0f * g.line_centre) - 1};
  };
  switch (geom_code) {
    case 1:
      return image(meteosat);
    case 2:
      return image(goes_east);
    case 3:
      return image(goes_west);
    case 4:
    case 5:
      return PixelRange{2048, 0};
    default:
      return PixelRange{};
  }
}

void posmto(DoviIer& ier, Report& report, int month, int day, float universal_time, int column,
            int line, ObservationGeometry& geom) {
  geostationary(meteosat, ier, report, month, day, universal_time, column, line, geom);
}

void posge(DoviIer& ier, Report& report, int month, int day, float universal_time, int column,
           int line, ObservationGeometry& geom) {
  geostationary(goes_east, ier, report, month, day, universal_time, column, line, geom);
}

void posgw(DoviIer& ier, Report& report, int month, int day, float universal_time, int column,
           int line, ObservationGeometry& geom) {
  geostationary(goes_west, ier, report, month, day, universal_time, column, line, geom);
}

void posnoa(DoviIer& ier, Report& report, int month, int day, float universal_time, int column,
            float node_longitude, float node_time, float am_pm, ObservationGeometry& geom) {
  // Orbit: sine and cosine of the inclination, angular rate (rad/s), and the
  // ratio of orbit radius to Earth radius.
  constexpr float sin_incl = 0.9877973f;
  constexpr float cos_incl = -0.1557448f;
  constexpr float rate = 0.0010268319f;
  constexpr float radius_ratio = 1.1348352f;

  const float node_lon = pi_sat * node_longitude / 180.0f;
  const float dt = 3600.0f * universal_time - 3600.0f * node_time;  // s since the node

  // Orbital angle from the node and the scan angle of the column. After its
  // ascending node the satellite flies north, on a morning orbit as on an
  // afternoon one (the NOAA afternoon satellites ascend in daylight), and the
  // scan keeps its side of the track: the node's time and longitude fix the
  // orbit, and `am_pm` names it only.
  static_cast<void>(am_pm);
  const float u = dt * rate;
  const float su = std::sin(u);
  const float cu = std::cos(u);
  const float s = ((static_cast<float>(column) - 1024.5f) * 55.385f / 1023.5f) * pi_sat / 180.0f;

  // View zenith at the ground and the Earth-centre angle from the sub-satellite point.
  const float vz = std::asin(std::sin(s) * radius_ratio);
  const float d = vz - s;
  const float cd = std::cos(d);
  const float sd = std::sin(d);

  const float la = std::asin(sin_incl * cd * su + cos_incl * sd);
  const float cl = std::cos(la);
  const float sl = std::sin(la);
  const float y = (cos_incl * cd * su - sin_incl * sd) / cl;
  float dl = std::asin(y);
  if (!(cd * cu / cl > 0.0f)) {
    if (y > 0.0f) {
      dl = pi_sat - dl;
    } else {
      dl = -(dl + pi_sat);
    }
  }

  // The Earth turns under the orbit: 2 pi per 86400 s.
  const float latitude = la * 180.0f / pi_sat;
  const float longitude = (node_lon + dl - 2.0f * dt * pi_sat / 86400.0f) * 180.0f / pi_sat;
  geom.latitude = latitude;
  geom.longitude = longitude;

  const SolarAngles sun = possol(ier, report, month, day, universal_time, longitude, latitude);
  geom.solar_zenith = sun.solar_zenith;
  geom.solar_azimuth = sun.solar_azimuth;
  if (ier.error_flag == 1) return;

  float view_az = 0.0f;
  if (column != 1024) {
    const float w = std::asin(su * sin_incl);
    const float cw = std::cos(w);
    const float sw = std::sin(w);
    const float t = std::sin(std::atan2(su * cos_incl, cu) - dl);
    const float q = std::sin(std::abs(d));
    view_az = std::atan2(t * cw / q, (sw - sl * cd) / cl / q);
  }
  geom.view_azimuth = view_az * 180.0f / pi_sat;
  geom.view_zenith = std::abs(vz) * 180.0f / pi_sat;
}

namespace {

void nadir_view(DoviIer& ier, Report& report, int month, int day, float universal_time,
                float longitude, float latitude, ObservationGeometry& geom) {
  geom.view_zenith = 0.0f;
  geom.view_azimuth = 0.0f;
  const SolarAngles sun = possol(ier, report, month, day, universal_time, longitude, latitude);
  geom.solar_zenith = sun.solar_zenith;
  geom.solar_azimuth = sun.solar_azimuth;
}

}  // namespace

void posspo(DoviIer& ier, Report& report, int month, int day, float universal_time, float longitude,
            float latitude, ObservationGeometry& geom) {
  nadir_view(ier, report, month, day, universal_time, longitude, latitude, geom);
}

void poslan(DoviIer& ier, Report& report, int month, int day, float universal_time, float longitude,
            float latitude, ObservationGeometry& geom) {
  nadir_view(ier, report, month, day, universal_time, longitude, latitude, geom);
}

}  // namespace dov

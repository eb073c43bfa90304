// Observation angles for the built-in satellite modes: geostationary imagers
// (Meteosat, GOES East, GOES West), AVHRR on a NOAA polar orbit, and the
// nadir-viewing HRV and TM.
#pragma once

#include "util/print_error.h"
#include "util/report_format.h"

namespace dov {

// The four observation angles and the pixel position, degrees (longitude east
// positive, latitude north positive, azimuths from north, clockwise). A routine
// writes only what it computes: after an error its remaining fields keep the
// values they had.
struct ObservationGeometry {
  float solar_zenith = 0.0f;
  float solar_azimuth = 0.0f;
  float view_zenith = 0.0f;
  float view_azimuth = 0.0f;
  float longitude = 0.0f;
  float latitude = 0.0f;
};

// Geostationary imagers: pixel `column` / `line` of the full-disc image at
// `universal_time` (decimal hours) on `day` / `month`. A line of sight that
// misses the Earth is reported as "no possibility to compute lat. and long."
// and nothing is written; a sun below the horizon ("The sun is not raised",
// from possol) leaves the view angles unwritten.
void posmto(DoviIer& ier, Report& report, int month, int day, float universal_time, int column,
            int line, ObservationGeometry& geom);  // Meteosat, at 0 degrees
void posge(DoviIer& ier, Report& report, int month, int day, float universal_time, int column,
           int line, ObservationGeometry& geom);  // GOES East, at 75 degrees west
void posgw(DoviIer& ier, Report& report, int month, int day, float universal_time, int column,
           int line, ObservationGeometry& geom);  // GOES West, at 135 degrees west

// The pixels a satellite mode (geometry codes 1 to 5) numbers: columns
// 1..`columns` and lines 1..`lines` (0 lines for the AVHRR scan, which has
// columns only). A geostationary image is symmetric about its centre pixel;
// beyond the AVHRR scan the line of sight no longer meets the Earth.
struct PixelRange {
  int columns = 0;
  int lines = 0;
};
PixelRange satellite_pixel_range(int geom_code);

// AVHRR on a NOAA orbit: scan `column` (1..2048, 1024.5 the nadir), the
// longitude (degrees) and universal time (decimal hours) of the ascending node,
// `am_pm` +1 for a morning orbit, -1 for an afternoon one. Both orbits fly north
// after their ascending node: the node gives the whole geometry, and `am_pm`
// only names the orbit. A sun below the horizon leaves the view angles
// unwritten.
void posnoa(DoviIer& ier, Report& report, int month, int day, float universal_time, int column,
            float node_longitude, float node_time, float am_pm, ObservationGeometry& geom);

// HRV (SPOT) and TM (Landsat): nadir view of the point `longitude` / `latitude`.
// The view angles are set to 0, then the solar angles come from possol; the
// pixel position fields of `geom` are not touched.
void posspo(DoviIer& ier, Report& report, int month, int day, float universal_time, float longitude,
            float latitude, ObservationGeometry& geom);
void poslan(DoviIer& ier, Report& report, int month, int day, float universal_time, float longitude,
            float latitude, ObservationGeometry& geom);

}  // namespace dov

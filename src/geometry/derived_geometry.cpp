#include "geometry/derived_geometry.h"

#include <algorithm>
#include <cmath>

#include "util/constants.h"

namespace dov {

DerivedGeometry derived_geometry(float solar_zenith, float solar_azimuth, float view_zenith,
                                 float view_azimuth) {
  DerivedGeometry d;
  d.rel_azimuth_deg = std::abs(view_azimuth - solar_azimuth);
  d.rel_azimuth = (solar_azimuth - view_azimuth) * pi / 180.0f;
  if (d.rel_azimuth < 0.0f) d.rel_azimuth += two_pi;
  if (d.rel_azimuth > two_pi) d.rel_azimuth -= two_pi;
  // Azimuths up to 360 degrees apart need the one turn above; the deck takes
  // each within +-360, so a second turn brings the rest into [0, 2 pi] too
  // (the surface models assume that range).
  if (d.rel_azimuth < 0.0f) d.rel_azimuth += two_pi;
  if (d.rel_azimuth > two_pi) d.rel_azimuth -= two_pi;
  d.mu_s = std::cos(solar_zenith * pi / 180.0f);
  d.mu_v = std::cos(view_zenith * pi / 180.0f);
  d.cos_scatter = -d.mu_s * d.mu_v - std::sqrt(1.0f - d.mu_s * d.mu_s) *
                                         std::sqrt(1.0f - d.mu_v * d.mu_v) *
                                         std::cos(d.rel_azimuth);
  d.cos_scatter = std::clamp(d.cos_scatter, -1.0f, 1.0f);
  d.scatter_angle = std::acos(d.cos_scatter) * 180.0f / pi;
  return d;
}

}  // namespace dov

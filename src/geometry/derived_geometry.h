// The angles the later stages of a run derive from the four observation angles.
#pragma once

namespace dov {

struct DerivedGeometry {
  float rel_azimuth_deg = 0.0f;  // |view azimuth - solar azimuth|, degrees
  float rel_azimuth = 0.0f;      // solar minus view azimuth, radians, brought into [0, 2 pi]
  float mu_s = 0.0f;             // cosine of the solar zenith angle
  float mu_v = 0.0f;             // cosine of the view zenith angle
  float cos_scatter = 0.0f;      // cosine of the scattering angle, within [-1, 1]
  float scatter_angle = 0.0f;    // scattering angle, degrees
};

// From the angles in degrees; computed in this order, 32-bit arithmetic,
// pi = 3.1415927.
DerivedGeometry derived_geometry(float solar_zenith, float solar_azimuth, float view_zenith,
                                 float view_azimuth);

}  // namespace dov

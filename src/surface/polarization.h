// Polarized reflectance of the ground in the observation geometry, and the
// direction of the plane of polarization of a (Q, U) pair.
#pragma once

namespace dov {

// Stokes Q and U of the surface reflectance, in the meridian plane of the view.
struct SurfacePolarization {
  float surf_q = 0;
  float surf_u = 0;
};

// Nadal and Breon: Fresnel reflection (index 1.5) of bare soil and of a
// vegetation fraction `veg_fraction` (0..1). Angles in degrees.
SurfacePolarization polnad(float sun_zenith, float view_zenith, float rel_azimuth,
                           float veg_fraction);

// Polarized sun glint on a wind-roughened water surface (index 1.33); the wind
// azimuth is relative to the sun's. Angles in degrees, wind speed in m/s.
SurfacePolarization polglit(float sun_zenith, float view_zenith, float rel_azimuth,
                            float wind_speed, float wind_rel_azimuth);

// Direction of the plane of polarization, degrees, from Q and U.
float dirpopol(float q, float u);

}  // namespace dov

// The wind-roughened ocean as a BRDF source: foam, sun glint and the light
// scattered out of the water body.
#pragma once

#include <memory>

#include "surface/brdf.h"

namespace dov {

// The ocean's brdf routine at `wavelength` um, on the grid contract of
// surface/brdf.h, for a wind of `wind_speed` m/s (above 0) blowing
// `wind_rel_azimuth` degrees from the solar azimuth (solar azimuth - wind
// azimuth), `salinity` ppt and pigment concentration `pigment` mg/m3. Each
// entry is the foam reflectance plus the glint on the foam-free sea plus the
// water-body reflectance carried through the surface both ways; returns these
// three parts at the geometry of the last row.
//
// `memo`, when given, keeps the water body's transmittance toward the last
// outgoing direction computed: a caller that makes many calls toward the
// same outgoing direction (the sky of the view direction, one incident
// direction per call) computes it once.
struct OceanTransmittanceMemo {
  bool held = false;
  float wavelength = 0, tw = 0, value = 0;
};
OceanComponents oceabrdf(float wind_speed, float wind_rel_azimuth, float salinity, float pigment,
                         float wavelength, const BrdfDirGrid& dir, const BrdfAzGrid& az,
                         BrdfTable& table, OceanTransmittanceMemo* memo = nullptr);

// The ocean's spherical albedo at `wavelength` um.
float oceaalbe(float wind_speed, float wind_rel_azimuth, float salinity, float pigment,
               float wavelength);

// The ocean with these parameters as a BrdfModel (spectral: it depends on the
// wavelength).
std::unique_ptr<BrdfModel> make_ocean_model(float wind_speed, float wind_rel_azimuth,
                                            float salinity, float pigment);

}  // namespace dov

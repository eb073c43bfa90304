// The wind-roughened ocean as a BRDF source: foam, sun glint and the light
// scattered out of the water body.
#pragma once

#include <memory>

#include "surface/brdf.h"

namespace dov {

// The ocean of `wind_speed` (m/s, above 0), with the wind `wind_rel_azimuth`
// degrees from the solar azimuth (solar azimuth - wind azimuth), `salinity`
// (ppt) and pigment concentration `pigment` (mg/m3).
std::unique_ptr<BrdfModel> make_ocean_model(float wind_speed, float wind_rel_azimuth,
                                            float salinity, float pigment);

}  // namespace dov

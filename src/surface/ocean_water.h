// Optics of sea water and of its whitecaps: the refractive index, the light
// scattered back out of the water body (case 1 waters) and the foam.
#pragma once

namespace dov {

struct WaterIndex {
  float n = 0;  // real part
  float k = 0;  // imaginary part
};

// Refractive index of sea water of `salinity` ppt at `wavelength` um: the
// pure-water table (Hale and Querry) interpolated linearly, its end intervals
// extended beyond 0.25 and 4.0 um, plus 0.006 per 34.3 ppt on the real part.
WaterIndex indwat(float wavelength, float salinity);

// Reflectance of the water body just below the surface, after Morel's case 1
// model, for a pigment concentration `pigment` (mg/m3), at the 5 nm row
// nearest `wavelength` um; 0 outside 0.4..0.7 um.
float morcasiwat(float wavelength, float pigment);

// Fraction of the sea covered by whitecaps at `wind_speed` m/s.
float foam_fraction(float wind_speed);

// Effective reflectance of the whitecaps at `wavelength` um (0.2..4.0).
float foam_reflectance(float wavelength);

}  // namespace dov

// Preparation of a run from its deck's values: the angles of a satellite
// mode, the atmospheric profile cut at the target and below a plane, and the
// limits of optical depth within which the solvers conserve energy.
#pragma once

#include "run/run.h"

namespace dov {

// The largest total optical depth (molecules and aerosol) at a discrete
// wavelength of the band for which the solvers conserve energy within 1 %.
inline constexpr float max_total_depth = 2.0f;

// Angles of a satellite mode (geometry codes 1 to 7).
void satellite_geometry(Run& run);

// The profile of the deck's atmospheric model into dovi_atm (the deck's own
// profile, model 7, is already there).
void load_profile(Run& run);

// Target above sea level: the profile is cut there; the columns above it are
// the profile's, or the references of the user contents.
void cut_at_target(Run& run);

// The profile below a plane and the columns under it (records 7 and 7a).
void plane_profile(Run& run);

// The optical depth of molecules and aerosol at the wavelengths a band
// reaches: the discrete wavelengths the solvers compute for it, and its first
// and last 2.5 nm steps of non-zero filter, where the spectral loop takes the
// depths by the interpolation law from the bracketing discrete wavelengths
// (those continued below 0.35 um; above 3.75 um it extrapolates them; the
// molecular depth grows as wl^-4, to 2.69 at 0.25 um at sea level). Between
// the steps and the discrete wavelengths each depth is a power law, largest
// at an end.
struct BandDepths {
  float worst = 0.0f, worst_wl = 0.0f;  // the largest depth and its wavelength
  float worst_ray = 0.0f;               // the molecular part of it
  float max_aod = -1.0f;  // the largest aod550 within max_total_depth (-1: no aerosol)
  int first_step = 0;     // the band's first step of non-zero filter
  int first_l = 1;        // the first wavelength of the band's bracket (WlBracket)
};

// The largest depth at the wavelengths the band reaches, and the largest
// aerosol depth at 550 nm within max_total_depth.
BandDepths band_depths(const Run& run);

// The successive orders of the solvers conserve energy within 1 % up to a
// total optical depth (molecules and aerosol) of 2 at a discrete wavelength;
// beyond, their reflectances and transmittances drift fast (12 % at 5, 40 %
// at 10) and the series stops unsummed. Below 0.35 um the molecular depth
// keeps growing, to 2.69 at 0.25 um at sea level. A scene that needs a
// larger depth at one of the wavelengths its band reaches is refused.
void check_total_depth(const Run& run, const BandDepths& b);

// A sun whose beam crosses a slant depth beyond the solvers' limit (the
// constants and their measurement are in prepare.cpp) is refused at record 2.
void check_sun_slant_depth(const Run& run, const BandDepths& b);

}  // namespace dov

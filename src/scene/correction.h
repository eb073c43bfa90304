// Atmospheric correction: the ground reflectance that gives a measured
// apparent reflectance or radiance under the simulated atmosphere, from the
// band results of the forward run.
#pragma once

#include "scene/band_results.h"
#include "util/report_format.h"

namespace dov {

// The coupling of a bidirectional ground (band values of the forward run).
struct BrdfCoupling {
  float rd = 0;           // BRDF in the observation direction at the equivalent wavelength
  float brdf_albedo = 0;  // spherical albedo of the surface
  float sun_ratio = 0;    // sun_coupling_sum / sun_norm_sum
  float view_ratio = 0;   // view_coupling_sum / view_norm_sum
};

struct Correction {
  float rho_app = 0;             // apparent reflectance
  float rad_app = 0;             // apparent radiance, W/m2/sr/um
  float acr_lamb = 0;            // corrected reflectance, Lambertian ground
  float acr_brdf = 0;            // corrected reflectance with the bidirectional coupling
  float xa = 0, xb = 0, xc = 0;  // y = xa L - xb, acr = y / (1 + xc y)
  bool from_radiance = false;    // the input was a radiance (0 or above)
  // The signal is below that of a black ground (the atmosphere's own
  // reflectance exceeds it): no ground gives it.
  bool below_black = false;
  // False when the Lambertian answer is no ground reflectance: below 0
  // (below_black) or above 1 (the signal exceeds that of a white ground).
  bool lambertian_solved = true;
  // False when the bidirectional coupling has no solution (a divisor of 0, a
  // negative discriminant, a negative root, a signal below that of a black
  // ground): acr_brdf is then acr_lamb. For a Lambertian ground, as
  // lambertian_solved.
  bool brdf_solved = true;
};

// The inversion divides by the gaseous and scattering transmittances: where
// the atmosphere transmits nothing (e.g. at 2.7 um) no ground can be seen.
bool correction_possible(const BandResults& r);

// `corr_input` is minus the apparent reflectance when negative, else the
// measured radiance. `brdf` is null for a Lambertian ground.
Correction correct(float corr_input, const BandResults& r, float mu_s, float mu_v,
                   const BrdfCoupling* brdf);

// The correction section of the report. A part without a solution is
// printed as such; where no part has one because the signal exceeds that of
// a white ground, the run writes no section (its message says why).
void write_correction(Report& out, const Correction& c);

// Whether some part of the correction is a ground reflectance, or the signal
// is below that of a black ground (which the section says): the section is
// then written.
bool correction_reported(const Correction& c);

}  // namespace dov

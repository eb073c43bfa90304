// A bidirectional ground coupled to its atmosphere: the BRDF products and
// the integrals that couple them with the sky radiance at the ground of the
// scattering solution, with the checks that the ground is a surface.
#pragma once

#include "run/run.h"
#include "solution/scattering_solution.h"

namespace dov {

// The largest surface albedo of a bidirectional ground: a surface reflects at
// most the light it receives, 1, with a margin for the rounding of the
// albedo's quadrature (a BRDF of 1 everywhere).
inline constexpr float max_surface_albedo = 1.0001f;
// Hapke's model, whose H function (1 + 2 mu) / (1 + 2 sqrt(1 - om) mu) is an
// approximation, within about 4 % of Chandrasekhar's: a conservative isotropic
// surface (om 1, af 0, no hot spot), of albedo 1, gets 1.0136. An albedo up
// to 1.015 is that approximation's own error and runs, with a warning in the
// report; beyond, the surface would create light (a backscattering af, or a
// hot-spot surge, on a surface of om near 1).
inline constexpr float max_hapke_albedo = 1.015f;

// A ground cannot reflect more polarized light than light: the user Q and U
// of record 14 against the BRDF in the observation direction (the deck
// reader checks a Lambertian ground against its reflectance).
void check_bidirectional_polarization(const Run& run);

// The BRDF products of the ground; the integrals coupling them with the sky
// of the solution (solve_ground_sky), for the sun (sky_sun) and, unless the
// sensor is at ground level, for the reciprocal beam from the view direction
// (sky_view); the per-step ground terms of the loop, into run.bidirectional
// and the run's spectral arrays. Reads nothing else of the solution.
void couple_bidirectional_ground(Run& run, const ScatteringSolution& solution);

}  // namespace dov

// The scattering solution of a run's atmosphere: what the solvers give for
// the band and its sensor, once, before the stages that finish a scene (the
// ground's coupling, the spectral loop, the correction) only read it.
#pragma once

#include "aerosol/aer_records.h"
#include "run/run.h"
#include "solution/solution_inputs.h"
#include "transfer/aeroprof.h"
#include "transfer/dovi_polar.h"
#include "util/disc_records.h"
#include "util/offset_array.h"
#include "util/print_error.h"
#include "util/report_format.h"

namespace dov {

// The optical depths and the aerosol's single-scattering albedo at the
// band's equivalent wavelength: of the whole atmosphere and below the sensor
// (both the whole column's for a satellite, 0 below a sensor on the ground).
// Without aerosol the aerosol's depths and albedos are 0.
struct EquivalentWavelengthDepths {
  float tau_aer = 0, tau_aer_plane = 0;
  float ssa_aer = 0, ssa_aer_plane = 0;
  float tau_ray = 0, tau_ray_plane = 0;
};

struct ScatteringSolution {
  // The atmospheric functions at the discrete wavelengths the band needs (the
  // others as the run started them), with the wavelengths themselves.
  DoviDisc functions;
  // The aerosol's optics at the discrete wavelengths that the functions were
  // computed from, and that the spectral loop interpolates with them.
  DoviAer aerosol;
  EquivalentWavelengthDepths equivalent;
  // The aerosol's phase matrix at the equivalent wavelength and its scalar
  // expansion (coef_beta), which the sky of a bidirectional ground is solved
  // with; without aerosol (a depth of 0) the phase matrix of the last discrete
  // wavelength solved, not expanded.
  DoviPolar phase_equivalent;
  // The user aerosol profile as the layering of the discrete wavelengths
  // left it: its top layer added on first use, its layer depths rescaled to
  // the last wavelength solved.
  AeroProf aerosol_profile;

  // The sky of a bidirectional ground at the equivalent wavelength (only
  // when ground_sky), indexed (-half_count..half_count, 1..az_count) as the
  // scalar solver fills them: for the sun's beam (sky_sun) and, unless the
  // sensor is on the ground, for the reciprocal beam from the view direction
  // (sky_view, else all 0). With a finer grid for the atmospheric functions
  // the downward half (-j, j = 1..half_count-1) is read at the run grid's
  // cosines and the rest is 0.
  bool ground_sky = false;
  DynOffsetArray2<float> sky_sun;
  DynOffsetArray2<float> sky_view;
};

// Whether the ground of the deck is a bidirectional one, whose sky the
// solution holds.
inline bool bidirectional_ground(const RunConfig& c) {
  return c.ground_inhomogeneous <= 0 && c.brdf_flag > 0;
}

// The atmospheric functions of the band at the discrete wavelengths it needs,
// from `in` alone (solution_inputs of a run whose band is read), on up to
// `threads` threads (the results do not depend on it); the depths at the
// equivalent wavelength are left 0. The solvers' messages and error flag
// (starting at in.scalars.entry_error_flag) go to `trace`, also when a solver
// throws.
ScatteringSolution atmospheric_functions_of_band(const SolutionInputs& in, int threads,
                                                 SolveTrace& trace);

// The depths at the band's equivalent wavelength `wl_eq` into the solution
// of the functions of `in`, and the aerosol's phase matrix there with its
// scalar expansion (phase_equivalent). Writes no message.
void equivalent_wavelength_depths(const SolutionInputs& in, float wl_eq,
                                  ScatteringSolution& solution);

// A sensor above the ground reads the U reflectances of the discrete
// wavelengths: none may be the solvers' marker of a U not computed (that of
// a sensor on the ground).
void check_u_computed(const Run& run, const ScatteringSolution& solution);

// The sky radiance at the ground of a bidirectional ground (ground_sky,
// sky_sun, sky_view), at the equivalent wavelength, from the depths, phase
// expansion and profile of `solution`. With a finer grid for the atmospheric
// functions (precise numerics) the sky is computed on it, whose directions
// integrate the forward peak of the aerosol that the run grid's 24
// half-range directions cannot (up to 3 % in the coupling ratios), and read
// at the run grid's cosines.
// `in` are the inputs as they stand when the sky is solved (its entry error
// flag that of that moment); the messages and error flag go to `trace`.
void solve_ground_sky(const SolutionInputs& in, ScatteringSolution& solution, SolveTrace& trace);

// The whole solution of a run whose deck is read: the atmospheric functions
// of the band, checked, and for a bidirectional ground its sky; the messages
// go to `report`, the error flag to `ier`.
ScatteringSolution solve_scattering(const Run& run, DoviIer& ier, Report& report);

}  // namespace dov

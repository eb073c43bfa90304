// Everything one run owns: the constants and grids set at start, the run
// configuration read from the deck, the shared records and the report stream.
// Two Runs never share state.
#pragma once

#include <ostream>

#include "aerosol/aer_records.h"
#include "aerosol/mie_in.h"
#include "atmosphere/atm_records.h"
#include "dov/dov.h"
#include "deck/config.h"
#include "run/work_bounds.h"
#include "spectra/ffu.h"
#include "surface/brdf_source.h"
#include "transfer/aeroprof.h"
#include "transfer/dovi_polar.h"
#include "transfer/numerics.h"
#include "util/constants.h"
#include "util/disc_records.h"
#include "util/grids.h"
#include "util/offset_array.h"
#include "util/print_error.h"
#include "util/report_format.h"

namespace dov {

// Run constants, fixed before the first record is read.
inline constexpr float step = 0.0025f;  // spectral step, um

// The numerical choices of a precision mode.
inline constexpr const Numerics& numerics_of(Precision p) {
  return p == Precision::precise ? precise_numerics : standard_numerics;
}

// A bidirectional ground coupled with the sky: the surface's products and
// the coupling integrals of the sky radiance with its BRDF grids.
struct BidirectionalGround {
  BrdfProducts products;
  float sun_coupling_sum = 0, sun_norm_sum = 1;
  float view_coupling_sum = 0, view_norm_sum = 1;
  // Their ratios, the band values of robar and ropbar (0 where a norm is 0).
  float robar = 0, ropbar = 0;
};

struct Run {
  explicit Run(std::ostream& report_stream) : report(report_stream) {}

  Report report;
  DoviIer dovi_ier;
  int threads = 0;  // threads of the parallel stages; 0 every available core
  // The precision mode, set before startup, and the numerical choices that
  // startup derives from it: the rule of dir_grid, the layer count of the
  // solvers, the choices the solvers read.
  Precision precision = Precision::standard;
  Numerics numerics = standard_numerics;
  WorkBounds bounds;  // none but in a fuzzing harness

  // Grids built at start.
  OffsetArray<float, 1, 13> user_grid_az;   // radians
  OffsetArray<float, 1, 10> user_grid_cos;  // cosines, ascending
  DirGrid dir_grid;
  DirGrid cos_weights;
  AzGrid az_grid;
  AzGrid az_weights;
  // The grid of the atmospheric functions at the discrete wavelengths and of
  // the sky of a bidirectional ground, of numerics.disc_half_count, when that
  // is not half_count (empty otherwise: they are computed on dir_grid).
  DynOffsetArray<float> disc_dir_grid;
  DynOffsetArray<float> disc_cos_weights;

  // Shared records. The scattering solution (solution/) is solved on copies
  // of these: dovi_disc keeps only the discrete wavelengths, dovi_polar the
  // phase expansion's starting state and aeroprof the deck's aerosol profile
  // as read; the functions, the expansion at the equivalent wavelength and
  // the profile after layering are the solution's.
  DoviDel dovi_del;
  DoviTest dovi_test;
  MultOrder multorder;
  NumQuad num_quad;
  DoviDisc dovi_disc;
  DoviAtm dovi_atm;
  DoviPlanesim dovi_planesim;
  DoviFfu dovi_ffu;
  MieIn mie_in;
  DoviAer dovi_aer;
  DoviPhase dovi_phase;
  DoviCoef dovi_coef;
  DoviAerbas dovi_aerbas;
  AeroProf aeroprof;
  DoviPolar dovi_polar;

  // The deck's values and what the deck stage derives from them.
  RunConfig cfg;
  RunDerived derived;
  SpectralArray target_refl;
  SpectralArray env_refl;
  // Per-step coupling terms of a bidirectional ground (filled by the surface
  // models): sun and view coupling of the sky radiance, surface albedo.
  SpectralArray robar;
  SpectralArray ropbar;
  SpectralArray brdf_alb;
  BidirectionalGround bidirectional;
};

// Constants and grids of the start of a run (in this order): the numerics of
// run.precision, user BRDF grids, the direction rule of the numerics into
// dir_grid / cos_weights (standard: the 48-point cosine rule), the 49
// azimuths, the discrete wavelengths and the shared constants.
void startup(Run& run);

}  // namespace dov

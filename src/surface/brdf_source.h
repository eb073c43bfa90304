// The four products of the bidirectional ground a run couples with the
// atmosphere, from the deck's BRDF source: the BRDF in the observation
// direction at every step of the band, the BRDF tables for light from the sun
// and (reciprocally) from the view direction on the direction grid, and the
// spherical albedo.
#pragma once

#include <memory>

#include "spectra/ffu.h"
#include "surface/brdf.h"
#include "surface/brdf_params.h"
#include "util/grids.h"
#include "util/report_format.h"

namespace dov {

// Sources with a model of their own (brdf_model 1..10; 0 is the measured
// table, which brdf_products handles). `wind_rel_azimuth` is the solar
// azimuth minus the ocean's wind azimuth, degrees (read by the ocean only).
// A code without a model throws std::invalid_argument. `messages` is the
// report stream for the models that write warnings or stop the run (the
// canopy models); without it their warnings are not written.
std::unique_ptr<BrdfModel> make_brdf_model(int brdf_model, const BrdfParams& p,
                                           float wind_rel_azimuth, Report* messages = nullptr);

struct BrdfInputs {
  int brdf_model = 0;
  float wind_rel_azimuth = 0;  // degrees, solar azimuth - ocean wind azimuth
  float mu_s = 0, mu_v = 0;    // cosines of the solar and view zenith angles
  float rel_azimuth = 0;       // radians in [0, 2 pi]
  int first_step = 1, last_step = 0;
  float wl_eq = 0;  // equivalent wavelength of the band, um
};

struct BrdfProducts {
  SpectralArray brdf_obs_spectrum{};  // steps first..last
  // Ocean: its three parts at the observation geometry per step (else 0).
  SpectralArray foam{}, water{}, glint{};
  // -25..25 x 1..49, rows 1..25 written.
  BrdfTable brdf_sun_grid{-half_count, half_count, 1, az_count};
  BrdfTable brdf_view_grid{-half_count, half_count, 1, az_count};
  float brdf_albedo = 0;
};

// The products in their calling order: the observation call (once, or at
// every step for a spectral model), the sun grid with dir(-25) = rel_azimuth,
// dir(25) = mu_v, dir(0) = mu_s, the view grid with dir(-25) = 2 pi -
// rel_azimuth, dir(25) = mu_s, dir(0) = mu_v, then the albedo; the grids and
// the albedo of a spectral model at wl_eq. `dir_grid` holds the 48 Gauss
// cosines at +-1..+-24 (its slots 0 and +-25 are not read).
BrdfProducts brdf_products(const BrdfInputs& in, const BrdfParams& p, const DirGrid& dir_grid,
                           const AzGrid& az_grid, const OffsetArray<float, 1, 10>& user_grid_cos,
                           const OffsetArray<float, 1, 13>& user_grid_az,
                           Report* messages = nullptr);

}  // namespace dov

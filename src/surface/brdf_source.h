// The four products of the bidirectional ground a run couples with the
// atmosphere, from the deck's BRDF source: the BRDF in the observation
// direction at every step of the band, the BRDF tables for the sun's light
// reflected into the directions of the grid and for the sky's light from the
// directions of the grid reflected into the view direction, and the spherical
// albedo.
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
  // -25..25 x 1..49, rows 1..25 written. brdf_sun_grid(j, k): the sun's light
  // reflected toward cosine dir_grid(j) at relative azimuth rel_azimuth +
  // az_grid(k) (row 25: toward the view direction in every column).
  BrdfTable brdf_sun_grid{-half_count, half_count, 1, az_count};
  // brdf_view_grid(j, k), j = 1..24: the light arriving from cosine
  // dir_grid(j) at relative azimuth rel_azimuth - az_grid(k) (source azimuth -
  // view azimuth, brought into [0, 2 pi]), reflected into the view direction:
  // the sky of column k of the sun's sky radiance seen by the sensor in the
  // light's own direction of travel. Row 25: the observation geometry with
  // the two directions exchanged (view to sun, 2 pi - rel_azimuth) for a
  // model; for the measured tables the view table at the sun's cosine and
  // rel_azimuth.
  BrdfTable brdf_view_grid{-half_count, half_count, 1, az_count};
  float brdf_albedo = 0;
};

// The products in their calling order: the observation call (once, or at
// every step for a spectral model), the sun grid with dir(-25) = rel_azimuth,
// dir(25) = mu_v, dir(0) = mu_s, the sky rows of the view grid (one call per
// row, incident cosine dir_grid(j)), row 25 of the view grid, then the albedo;
// all but the observation calls of a spectral model at wl_eq. The measured
// tables (model 0) are interpolated at the same directions; the observation
// value and the albedo are the deck's. `dir_grid` holds the 48 Gauss cosines
// at +-1..+-24 (its slots 0 and +-25 are not read).
BrdfProducts brdf_products(const BrdfInputs& in, const BrdfParams& p, const DirGrid& dir_grid,
                           const AzGrid& az_grid, const OffsetArray<float, 1, 10>& user_grid_cos,
                           const OffsetArray<float, 1, 13>& user_grid_az,
                           Report* messages = nullptr);

// The sky light a BRDF table reflects, over the downward half of the grid:
// coupling_sum = sum over k of az_weights(k) x (sum over j = 1..24 of
// sky(-j, k) x table(j, k) x dir_grid(j) x cos_weights(j)), and norm_sum the
// same with a BRDF of 1 (summed as dir_grid(j) x sky(-j, k) x
// cos_weights(j)). `sky`(-j, k) is the downward radiance at the ground of
// direction dir_grid(-j), azimuth az_grid(k), as the solver gives it.
struct SkyCoupling {
  float coupling_sum = 0;
  float norm_sum = 0;
};
SkyCoupling sky_coupling(const DynOffsetArray2<float>& sky, const BrdfTable& table,
                         const DirGrid& dir_grid, const DirGrid& cos_weights,
                         const AzGrid& az_weights);

}  // namespace dov

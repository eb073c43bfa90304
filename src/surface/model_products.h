// The products of a BRDF model in the run's calling order, apart from the
// choice of the model (brdf_products makes it from the deck's code).
#pragma once

#include "surface/brdf.h"
#include "surface/brdf_source.h"
#include "util/grids.h"

namespace dov {

// Observation call on a 1-row, 1-column grid (obs(-1) = rel_azimuth, obs(0) =
// mu_s, obs(1) = mu_v): once and copied to steps first..last, or for a
// spectral model at each step's wavelength with its ocean parts kept per
// step. Then, at wl_eq, the sun grid (dir(-25) = rel_azimuth, dir(25) = mu_v,
// dir(0) = mu_s); the sky rows of the view grid, each row j a call with
// incident cosine dir_grid(j) and the view direction in its first row at the
// relative azimuths rel_azimuth - az_grid(k) (a model with an azimuth of its
// own, one call per entry of its turned model); row 25 of the view grid from
// the observation call with the directions exchanged (mu_v, mu_s, 2 pi -
// rel_azimuth); the albedo. Rows +-1..+-24 of the sun grid are those of
// `dir_grid`. The sky rows are computed by `sky_model` when given (a twin of
// `model` that writes no messages), else by `model`.
BrdfProducts model_brdf_products(const BrdfModel& model, const BrdfInputs& in,
                                 const DirGrid& dir_grid, const AzGrid& az_grid,
                                 const BrdfModel* sky_model = nullptr);

}  // namespace dov

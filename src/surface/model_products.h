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
// step. Then the sun grid (dir(-25) = rel_azimuth, dir(25) = mu_v, dir(0) =
// mu_s), the view grid (dir(-25) = 2 pi - rel_azimuth, dir(25) = mu_s, dir(0)
// = mu_v) and the albedo, at wl_eq. Rows +-1..+-24 of the grids are those of
// `dir_grid`.
BrdfProducts model_brdf_products(const BrdfModel& model, const BrdfInputs& in,
                                 const DirGrid& dir_grid, const AzGrid& az_grid);

}  // namespace dov

// Shared helpers of the surface tests: the run's start-up grids and the BRDF
// of a model at one geometry.
#pragma once

#include <memory>
#include <sstream>

#include "run/run.h"
#include "surface/brdf.h"

namespace dov::testing {

struct StartupGrids {
  DirGrid dir_grid;
  AzGrid az_grid;
  DirGrid cos_weights;
  AzGrid az_weights;
  OffsetArray<float, 1, 10> user_grid_cos;
  OffsetArray<float, 1, 13> user_grid_az;
};

// The grids exactly as a run builds them at start.
inline const StartupGrids& startup_grids() {
  static const StartupGrids grids = [] {
    std::ostringstream report;
    auto run = std::make_unique<Run>(report);
    startup(*run);
    return StartupGrids{run->dir_grid,   run->az_grid,       run->cos_weights,
                        run->az_weights, run->user_grid_cos, run->user_grid_az};
  }();
  return grids;
}

// The observation call: one row, one column, so the azimuth is phi alone.
inline float brdf_at(const BrdfModel& model, float mu_s, float mu_v, float phi,
                     float wavelength = 0.55f) {
  BrdfDirGrid obs(-1, 1);
  obs(-1) = phi;
  obs(0) = mu_s;
  obs(1) = mu_v;
  BrdfAzGrid az(1, 1);
  BrdfTable table(-1, 1, 1, 1);
  model.brdf(wavelength, obs, az, table);
  return table(1, 1);
}

}  // namespace dov::testing

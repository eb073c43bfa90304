/*
 * Puts a run into its starting state: numerical settings, step range, default constants, angle
 * grids and blank file names. The run's precision must be set beforehand, since the numerics and
 * then the grids follow from it. Gauss grids are computed once per direction rule and assigned to
 * each run.
 */
#include <cmath>

#include "run/run.h"
#include "util/gauss.h"

namespace dov {

namespace {

// The direction grid of a run and its azimuth grid, the same for every run of
// a rule: their Gauss rules computed once for each rule (constants, as the
// tables are).
struct RunGrids {
  DirGrid dir_grid, cos_weights;
  AzGrid az_grid, az_weights;
};

RunGrids make_grids(DirectionRule rule) {
  RunGrids g;
  fill_direction_grid(rule, half_count, g.dir_grid, g.cos_weights);
  gauss(0.0f, two_pi, g.az_grid, g.az_weights, az_count);
  return g;
}

const RunGrids& run_grids(DirectionRule rule) {
  if (rule == DirectionRule::full_range_gauss) {
    // Built on the first request for this rule; C++ makes concurrent first calls wait until it is
    // complete.
    static const RunGrids full = make_grids(DirectionRule::full_range_gauss);
    return full;
  }
  static const RunGrids half = make_grids(DirectionRule::half_range_gauss);
  return half;
}

}  // namespace

void startup(Run& run) {
  run.numerics = numerics_of(run.precision);
  run.dovi_ier = DoviIer{};
  run.cfg.first_step = 1;
  run.cfg.last_step = n_steps;
  run.multorder.max_order = 20;
  run.dovi_del = DoviDel{0.0279f, 0.056032f};
  run.dovi_test.conv_eps = 1.0e-6f;

  for (int k = 1; k <= 13; ++k) {
    run.user_grid_az(k) = static_cast<float>(30 * (k - 1));
    run.user_grid_az(k) = run.user_grid_az(k) * pi / 180.0f;
  }
  // Falling zenith angles make the cosines rise with i, from about 0.087 at 85 degrees to 1 at 0.
  static constexpr float zenith_deg[10] = {85, 80, 70, 60, 50, 40, 30, 20, 10, 0};
  for (int i = 1; i <= 10; ++i) {
    run.user_grid_cos(i) = std::cos(zenith_deg[i - 1] * pi / 180.0f);
  }

  const RunGrids& grids = run_grids(run.numerics.directions);
  run.dir_grid = grids.dir_grid;
  run.cos_weights = grids.cos_weights;
  // Only a half count other than half_count needs its own grid; otherwise these members stay
  // untouched here.
  if (const int h = run.numerics.disc_half_count; h != half_count) {
    run.disc_dir_grid = DynOffsetArray<float>(-h, h);
    run.disc_cos_weights = DynOffsetArray<float>(-h, h);
    fill_direction_grid(run.numerics.directions, h, run.disc_dir_grid, run.disc_cos_weights);
  }
  run.az_grid = grids.az_grid;
  run.az_weights = grids.az_weights;

  for (int l = 1; l <= 20; ++l) run.dovi_disc.wl_disc(l) = disc_wavelength_values[l - 1];

  run.cfg.mie_file.assign(file_name_columns, ' ');
  run.cfg.mie_file_base.assign(file_name_columns, ' ');
}

}  // namespace dov

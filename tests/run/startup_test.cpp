#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "run/run.h"
#include "util/print_error.h"

namespace dov {
namespace {

TEST(Startup, DirectionGridMirrorsTheGaussCosines) {
  std::ostringstream os;
  dov::Run run(os);
  startup(run);
  double sum = 0;
  for (int j = 1; j <= 24; ++j) {
    EXPECT_EQ(run.dir_grid(-j), -run.dir_grid(j)) << j;
    EXPECT_EQ(run.cos_weights(-j), run.cos_weights(j)) << j;
    EXPECT_GT(run.dir_grid(j), 0.0f);
    if (j > 1) {
      EXPECT_LT(run.dir_grid(j), run.dir_grid(j - 1));  // index 1 nearest 1
    }
    sum += run.cos_weights(j) + run.cos_weights(-j);
  }
  EXPECT_NEAR(sum, 2.0, 1e-6);
  EXPECT_EQ(run.cos_weights(0), 0.0f);
  EXPECT_EQ(run.cos_weights(25), 0.0f);
  EXPECT_EQ(run.cos_weights(-25), 0.0f);
  // The 48-point rule's largest node (Abramowitz & Stegun 25.4).
  EXPECT_FLOAT_EQ(run.dir_grid(1), 0.998771007252426f);

  double az_sum = 0;
  for (int k = 1; k <= 49; ++k) az_sum += run.az_weights(k);
  EXPECT_NEAR(az_sum, 2 * M_PI, 1e-5);
  EXPECT_EQ(run.az_grid(25), 3.14159274f);  // the midpoint node is exact
}

TEST(Startup, PreciseRunHasHalfRangeGaussDirections) {
  // Each hemisphere a Gauss rule on [0, 1]: the moments of mu exact up to
  // degree 2 n - 1 for n nodes, with nodes close to the horizon (the
  // standard grid has none below 0.032). The run's grid keeps its 24 nodes
  // per hemisphere; the atmospheric functions have a grid of 32 of their own.
  std::ostringstream os;
  dov::Run run(os);
  run.precision = Precision::precise;
  startup(run);
  EXPECT_EQ(run.numerics.n_layers, precise_numerics.n_layers);
  EXPECT_EQ(run.numerics.solver.ospol_tail_measure, 1.0e-4);
  auto check = [](const auto& dir, const auto& w, int hc) {
    for (int j = 1; j <= hc - 1; ++j) {
      EXPECT_EQ(dir(-j), -dir(j)) << j;
      EXPECT_EQ(w(-j), w(j)) << j;
      if (j > 1) {
        EXPECT_LT(dir(j), dir(j - 1)) << j;
      }
    }
    for (int k = 0; k <= 2 * (hc - 1) - 1; ++k) {
      double moment = 0.0;
      for (int j = 1; j <= hc - 1; ++j) moment += w(j) * std::pow(static_cast<double>(dir(j)), k);
      EXPECT_NEAR(moment, 1.0 / (k + 1), 2e-6) << hc << " degree " << k;
    }
    EXPECT_LT(dir(hc - 1), 2.5 / ((hc - 1) * (hc - 1)));
    EXPECT_EQ(w(0), 0.0f);
    EXPECT_EQ(w(hc), 0.0f);
    EXPECT_EQ(w(-hc), 0.0f);
  };
  check(run.dir_grid, run.cos_weights, 25);
  ASSERT_EQ(run.disc_dir_grid.hi(), 33);
  check(run.disc_dir_grid, run.disc_cos_weights, 33);

  dov::Run standard(os);
  startup(standard);
  EXPECT_GT(standard.dir_grid(24), 0.03f);
  EXPECT_LT(run.dir_grid(24), 0.003f);
  EXPECT_EQ(standard.disc_dir_grid.hi(), -1);  // computed on dir_grid
}

TEST(Startup, UserGridsAndConstants) {
  std::ostringstream os;
  dov::Run run(os);
  startup(run);
  EXPECT_EQ(run.user_grid_az(1), 0.0f);
  EXPECT_EQ(run.user_grid_az(13), 360.0f * 3.1415927f / 180.0f);
  EXPECT_EQ(run.user_grid_cos(10), 1.0f);
  EXPECT_FLOAT_EQ(run.user_grid_cos(1), std::cos(85.0f * 3.1415927f / 180.0f));
  for (int i = 2; i <= 10; ++i) EXPECT_GT(run.user_grid_cos(i), run.user_grid_cos(i - 1));
  EXPECT_EQ(run.dovi_disc.wl_disc(8), 0.55f);
  EXPECT_EQ(run.dovi_disc.wl_disc(20), 3.75f);
  EXPECT_EQ(run.dovi_del.depol, 0.0279f);
  EXPECT_EQ(run.dovi_del.aod_factor, 0.056032f);
  EXPECT_EQ(run.dovi_test.conv_eps, 1e-6f);
  EXPECT_EQ(run.multorder.max_order, 20);
  EXPECT_EQ(run.cfg.first_step, 1);
  EXPECT_EQ(run.cfg.last_step, 1501);
  EXPECT_EQ(run.cfg.mie_file, std::string(80, ' '));
}

TEST(PrintError, WritesTheLineAndSetsTheFlag) {
  std::ostringstream os;
  Report report(os);
  DoviIer ier;
  EXPECT_EQ(ier.out_unit, 6);
  EXPECT_EQ(ier.error_flag, 0);
  print_error(ier, report, "The sun is not raised");
  EXPECT_EQ(ier.error_flag, 1);
  EXPECT_EQ(os.str(), "The sun is not raised\n");
}

}  // namespace
}  // namespace dov

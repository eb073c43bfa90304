// A run whose successive orders cannot converge stops with a message and its
// own exit status instead of reporting light the atmosphere did not receive.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "aerosol/mie_file.h"
#include "aerosol/phase_grid.h"
#include "api/run_sequence.h"
#include "tests/api/deck_test_support.h"
#include "tests/transfer/water_cloud.h"

namespace dov {
namespace {

TEST(SolverStop, ForwardPeakedAerosolFileEndsTheRunWithStatus5) {
  // A water cloud tabulated at 123 angles: its phase function holds Legendre
  // degrees that the solvers' 48 directions cannot integrate.
  constexpr int n_quad = 123;
  const test::CloudPhase cloud = test::water_cloud_phase(n_quad);
  testing::ScratchDir scratch;
  DoviAer aer;
  DoviPhase phase;
  MieFileTables tables;
  WlArray wl;
  const float wls[20] = {0.35f, 0.4f,   0.412f, 0.443f, 0.47f, 0.488f, 0.515f, 0.55f, 0.59f, 0.633f,
                         0.67f, 0.694f, 0.76f,  0.86f,  1.24f, 1.536f, 1.65f,  1.95f, 2.25f, 3.75f};
  for (int l = 1; l <= 20; ++l) {
    wl(l) = wls[l - 1];
    aer.aer_ext(l) = 1.0f;
    aer.aer_ssa(l) = 1.0f;
    aer.aer_asym(l) = 0.86f;
    tables.rel_sca(l) = 1.0f;
    for (int k = 1; k <= n_quad; ++k) {
      phase.phase_i(l, k) = cloud.i(k);
      phase.phase_q(l, k) = cloud.q(k);
      phase.phase_u(l, k) = cloud.u(k);
    }
  }
  tables.ext_550 = 1.0;
  write_mie_file("cloud.mie", phase_grid(n_quad), wl, aer, tables, phase, 1);

  // Over a band of several wavelengths, the stop is the serial run's (the
  // lowest wavelength's) whatever the thread count.
  const testing::Deck d{.aerosol = "12\ncloud.mie\n", .amount = "0\n0.5\n", .band = "0\n0.5 0.7\n"};
  testing::SceneResult first;
  for (int threads : {1, 8}) {
    std::istringstream deck(d.str());
    std::ostringstream out, err;
    const int status = run_scene(deck, out, err, threads);
    EXPECT_EQ(status, exit_solver_divergence);
    const std::string e = err.str();
    EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
    EXPECT_NE(e.find("the orders of scattering"), std::string::npos) << e;
    EXPECT_EQ(out.str().find("apparent reflectance"), std::string::npos);
    if (threads == 1) {
      first = {status, out.str(), e};
    } else {
      EXPECT_EQ(e, first.errors);
      EXPECT_EQ(out.str(), first.report);
    }
  }
}

}  // namespace
}  // namespace dov

// The optical depth up to which the solvers, as a run uses them, conserve
// energy within 1 %: a total depth (aerosol plus molecules) of 2. Beyond about
// 2.5 the orders of scattering stop at the highest order (20) before their
// series is summed, and the lost light grows quickly with the depth (2 % at
// 3, 12 % at 5, 40 % at 10).
#include <gtest/gtest.h>

#include <cmath>

#include "util/gauss.h"
#include "tests/aerosol/aerosol_test_support.h"
#include "tests/transfer/solver_test_support.h"
#include "transfer/ospol.h"

namespace dov {
namespace {

using test::TestGrid;
using test::TestRecords;

struct Atmosphere {
  const char* name;
  float tau_aer, tau_ray;
  float mu_s;
};

TEST(EnergyConservation, HoldsWithinOnePercentUpToTotalDepthTwo) {
  // Maritime aerosol at 0.55 um made conservative (single-scattering albedo
  // 1) over a black ground: the spherical albedo and the spherical
  // transmittance of iso add up to 1, and so do the plane albedo of ospol
  // (its upward flux at the top) and the total transmittance of iso for the
  // same sun. These are the functions a run reports. The cases are the least
  // accurate of the built-in models at this depth.
  test::AerosolRecords aerosol;
  aerosol.run(2, test::fractions(0.0f, 0.05f, 0.95f, 0.0f), -0.5f);
  TestRecords rec;
  for (int k = 1; k <= 83; ++k) {
    rec.polar->quad_phase_i(k) = aerosol.phase->phase_i(8, k);
    rec.polar->quad_phase_q(k) = aerosol.phase->phase_q(8, k);
    rec.polar->quad_phase_u(k) = aerosol.phase->phase_u(8, k);
  }
  trunca(*rec.polar, rec.num_quad, 1);
  OffsetArray<float, 1, 8> mu, w;
  gauss(0.0f, 1.0f, mu, w, 8);
  for (const Atmosphere a : {Atmosphere{"aerosol and molecules", 1.9025f, 0.0975f, 0.7f},
                             Atmosphere{"aerosol alone", 2.0f, 0.0f, 0.4f}}) {
    TestGrid tg;
    double transmitted = 0.0;
    float albedo = 0.0f;
    for (int i = 1; i <= 8; ++i) {
      const IsoSums x = test::iso_from_space(tg, rec, a.tau_aer, a.tau_ray, 1.0f, mu(i));
      transmitted += 2.0 * w(i) * mu(i) * x(1);
      albedo = 2.0f * x(0);
    }
    EXPECT_NEAR(albedo + transmitted, 1.0, 0.01) << a.name;

    const float t_sun = test::iso_from_space(tg, rec, a.tau_aer, a.tau_ray, 1.0f, a.mu_s)(1);
    tg.set_geometry(a.mu_s, a.mu_s);
    ASSERT_TRUE(ospol(0, a.tau_aer, a.tau_ray, 1.0f, a.tau_aer, a.tau_ray, 1000.0f, 0.0f, 30,
                      tg.grid(), tg.i_field(), tg.q_field(), tg.u_field(), rec.records()));
    EXPECT_NEAR(test::plane_albedo(tg, a.mu_s) + t_sun, 1.0, 0.01) << a.name;
  }
}

}  // namespace
}  // namespace dov

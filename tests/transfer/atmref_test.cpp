#include "transfer/atmref.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/transfer/solver_test_support.h"

namespace dov {
namespace {

using test::TestGrid;
using test::TestRecords;

SolverGridSlots slots(TestGrid& tg) {
  return {tg.half_count, tg.az_count, tg.dir_grid, tg.cos_weights, tg.az_grid};
}

AtmRefDepths depths(float tau_aer, float tau_ray, float ssa, float tau_aer_p, float tau_ray_p) {
  return {tau_aer, tau_aer, tau_ray, ssa, ssa, tau_aer_p, tau_aer_p, tau_ray_p};
}

struct ExactRayleigh {
  float tau, mu_s, mu_v, rel_az_deg;
  float refl_i, refl_q, refl_u;
};

TEST(Atmref, MolecularPathReflectanceMatchesTheExactTables) {
  // Natraj, Li & Yung (2009), depolarization 0, black ground, seen from
  // space (/work/shared/reference/rayleigh_depol0_toa.tsv); Q referred to the
  // meridian plane, U compared in magnitude. No aerosol: the mixed atmosphere
  // is the molecular one.
  TestGrid tg;
  TestRecords rec;
  rec.dovi_del.depol = 0.0f;
  for (const ExactRayleigh c :
       {ExactRayleigh{0.1f, 0.8f, 0.64f, 90.0f, 0.04774774f, -0.00026161f, -0.02681140f},
        ExactRayleigh{0.5f, 0.4f, 0.4f, 90.0f, 0.43108185f, 0.25102330f, -0.20898327f}}) {
    const float rel_az = c.rel_az_deg * 3.1415927f / 180.0f;
    const AtmRefResult r = atmref(0, 0, depths(0.0f, c.tau, 0.0f, 0.0f, c.tau), 1000.0f, c.mu_s,
                                  c.mu_v, rel_az, 30, slots(tg), 1, tg.i_field(), rec.records());
    EXPECT_NEAR(r.rho_ray / c.refl_i, 1.0, 0.004) << c.tau;
    EXPECT_NEAR(r.q_ray, c.refl_q, 2e-4) << c.tau;
    EXPECT_NEAR(std::fabs(r.u_ray), std::fabs(c.refl_u), 2e-4) << c.tau;
    EXPECT_EQ(r.rho_mix, r.rho_ray);
    EXPECT_EQ(r.q_mix, r.q_ray);
    EXPECT_EQ(r.u_mix, r.u_ray);
    EXPECT_EQ(r.rho_aer, 0.0f);
    EXPECT_EQ(r.q_aer, 0.0f);
    EXPECT_EQ(r.u_aer, 0.0f);
    EXPECT_FLOAT_EQ(r.rho_ray, tg.I(-25, 1) / c.mu_s);
  }
  // The geometry slots hold the last call's sun and view.
  EXPECT_EQ(tg.dir_grid(0), -0.4f);
  EXPECT_EQ(tg.dir_grid(-25), -0.4f);
  EXPECT_EQ(tg.dir_grid(25), 0.4f);
}

TEST(Atmref, PolarizationModesChooseTheSolvers) {
  // Molecules (0.15) and a forward-scattering aerosol (0.3, albedo 0.95).
  // Mode 0: intensities only, the aerosol ones by os; mode 1: all by ospol;
  // mode 2: intensities by os, Q and U by ospol. A coarse grid.
  TestGrid tg(13, 25);
  TestRecords rec;
  rec.num_quad.n_quad = 43;
  test::set_henyey_greenstein(rec, 0.7, 1);
  const AtmRefDepths d = depths(0.3f, 0.15f, 0.95f, 0.3f, 0.15f);
  auto run = [&](int mode) {
    return atmref(1, 0, d, 1000.0f, 0.6f, 0.8f, 1.2f, 20, slots(tg), mode, tg.i_field(),
                  rec.records());
  };
  const AtmRefResult m0 = run(0), m1 = run(1), m2 = run(2);

  for (float q : {m0.q_ray, m0.q_aer, m0.q_mix}) EXPECT_EQ(q, 0.0f);
  for (float u : {m0.u_ray, m0.u_aer, m0.u_mix}) EXPECT_EQ(u, u_absent);
  // The molecules always by ospol.
  EXPECT_EQ(m0.rho_ray, m1.rho_ray);
  EXPECT_EQ(m2.rho_ray, m1.rho_ray);
  // Intensities of modes 0 and 2 from os, Q and U of modes 1 and 2 from ospol.
  EXPECT_EQ(m0.rho_aer, m2.rho_aer);
  EXPECT_EQ(m0.rho_mix, m2.rho_mix);
  EXPECT_EQ(m1.q_mix, m2.q_mix);
  EXPECT_EQ(m1.u_mix, m2.u_mix);
  EXPECT_EQ(m1.q_aer, m2.q_aer);
  EXPECT_EQ(m1.q_ray, m2.q_ray);
  // The scalar and the vector intensities differ by the polarization effect only.
  EXPECT_NEAR(m1.rho_mix / m2.rho_mix, 1.0, 0.02);
  EXPECT_NEAR(m1.rho_aer / m2.rho_aer, 1.0, 0.02);
  EXPECT_GT(m1.rho_mix, m1.rho_aer);
  EXPECT_GT(m1.rho_mix, m1.rho_ray);
  // A non-polarizing aerosol dilutes the molecular polarization.
  EXPECT_LT(std::fabs(m1.q_mix / m1.rho_mix), std::fabs(m1.q_ray / m1.rho_ray));
}

TEST(Atmref, GroundLevelSensorHasNoPathReflectance) {
  TestGrid tg;
  TestRecords rec;
  tg.I.fill(5.0f);
  const AtmRefResult r = atmref(1, 0, depths(0.3f, 0.1f, 0.9f, 0.0f, 0.0f), 0.0f, 0.6f, 0.8f, 0.0f,
                                30, slots(tg), 1, tg.i_field(), rec.records());
  for (float v : {r.rho_ray, r.rho_aer, r.rho_mix, r.q_ray, r.q_aer, r.q_mix}) EXPECT_EQ(v, 0.0f);
  for (float u : {r.u_ray, r.u_aer, r.u_mix}) EXPECT_EQ(u, u_absent);
  EXPECT_EQ(tg.I(-25, 1), 5.0f);  // no solver ran
}

}  // namespace
}  // namespace dov

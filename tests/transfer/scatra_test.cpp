#include "transfer/scatra.h"

#include <gtest/gtest.h>

#include <cmath>

#include "util/gauss.h"
#include "tests/transfer/solver_test_support.h"
#include "transfer/csalbr.h"
#include "transfer/iso.h"
#include "transfer/os.h"

namespace dov {
namespace {

using test::iso_from_space;
using test::TestGrid;
using test::TestRecords;

SolverGridSlots slots(TestGrid& tg) {
  return {tg.half_count, tg.az_count, tg.dir_grid, tg.cos_weights, tg.az_grid};
}

TEST(Iso, MolecularAtmosphereAgreesWithTheClosedFormulas) {
  // Molecules seen from space: the two-stream formulas of the total
  // transmittance and the closed spherical albedo against the solver, at the
  // molecular depths of 0.55 and 0.40 um; the formulas lose accuracy with the
  // depth and towards grazing directions.
  TestGrid tg;
  TestRecords rec;
  struct Case {
    float tau, tol_t, tol_s;
  };
  for (const Case c : {Case{0.0972f, 0.001f, 0.008f}, Case{0.36f, 0.011f, 0.015f}}) {
    for (float mu : {0.3f, 0.6f, 1.0f}) {
      const IsoSums x = iso_from_space(tg, rec, 0.0f, c.tau, 0.0f, mu);
      const ScatraResult t =
          scatra(0, 0.0f, 0.0f, c.tau, c.tau, 0.0f, 1000.0f, 30, slots(tg), mu, mu, rec.records());
      EXPECT_NEAR(x(1) / (t.ray.t_dd + t.ray.t_df), 1.0, c.tol_t) << c.tau << " " << mu;
      EXPECT_NEAR(2.0f * x(0) / t.ray.s, 1.0, c.tol_s) << c.tau << " " << mu;
      EXPECT_FLOAT_EQ(t.ray.s, csalbr(c.tau));
    }
  }
}

TEST(Iso, ConservativeAtmosphereTransmitsWhatItDoesNotReflect) {
  // Molecules under a forward-scattering aerosol, no absorption, black
  // ground: the transmitted flux of a uniform illumination, 2 int T(mu) mu dmu,
  // and the spherical albedo add up to 1.
  TestGrid tg;
  TestRecords rec;
  rec.num_quad.n_quad = 43;
  test::set_henyey_greenstein(rec, 0.7, 0);
  OffsetArray<float, 1, 8> mu, w;
  gauss(0.0f, 1.0f, mu, w, 8);
  double transmitted = 0.0;
  float s = 0.0f;
  for (int i = 1; i <= 8; ++i) {
    const IsoSums x = iso_from_space(tg, rec, 0.3f, 0.1f, 1.0f, mu(i));
    transmitted += 2.0 * w(i) * mu(i) * x(1);
    s = 2.0f * x(0);
  }
  EXPECT_NEAR(transmitted + s, 1.0, 5e-4);
}

TEST(Scatra, TransmittedAndReflectedSunlightAddUpToTheIncidentFlux) {
  // The same conservative atmosphere lit by the sun: the total transmittance
  // of scatra (iso, by reciprocity) and the plane albedo of the scalar solver
  // os account for the whole incident flux.
  TestGrid tg;
  TestRecords rec;
  rec.num_quad.n_quad = 43;
  test::set_henyey_greenstein(rec, 0.7, 0);
  const float mu_s = 0.55f;
  const ScatraResult t =
      scatra(0, 0.3f, 0.3f, 0.1f, 0.1f, 1.0f, 1000.0f, 30, slots(tg), mu_s, 0.5f, rec.records());
  tg.set_geometry(mu_s, 0.5f);
  ASSERT_TRUE(os(0, 0.3f, 0.1f, 1.0f, 0.3f, 0.1f, 1000.0f, 0.0f, 30, tg.grid(), tg.i_field(),
                 rec.records()));
  const double albedo = test::plane_albedo(tg, mu_s);
  EXPECT_NEAR(t.mix.t_dd + t.mix.t_df + albedo, 1.0, 5e-4);
  EXPECT_FLOAT_EQ(t.mix.t_dd, std::exp(-0.4f / mu_s));
}

TEST(Scatra, WithoutAerosolTheMixedAtmosphereIsTheMolecularOne) {
  // Plane sensor 3 km above the target, 60 % of the molecules below it.
  TestGrid tg;
  TestRecords rec;
  const float tau_ray = 0.1f, tau_ray_p = 0.06f, mu_v = 0.8f;
  const ScatraResult t = scatra(0, 0.0f, 0.0f, tau_ray, tau_ray_p, 0.9f, 3.0f, 30, slots(tg), 0.6f,
                                mu_v, rec.records());
  EXPECT_EQ(t.aer.t_dd, 1.0f);
  EXPECT_EQ(t.aer.t_df, 0.0f);
  EXPECT_EQ(t.aer.t_ud, 1.0f);
  EXPECT_EQ(t.aer.t_uf, 0.0f);
  EXPECT_EQ(t.aer.s, 0.0f);
  for (auto f : {&Transmittances::t_dd, &Transmittances::t_df, &Transmittances::t_ud,
                 &Transmittances::t_uf, &Transmittances::s}) {
    EXPECT_EQ(t.mix.*f, t.ray.*f);
  }
  EXPECT_FLOAT_EQ(t.ray.t_ud, std::exp(-tau_ray_p / mu_v));
  EXPECT_GT(t.ray.t_uf, 0.0f);
}

TEST(Scatra, PlaneSensorSeesOnlyTheAtmosphereBelowIt) {
  // Aerosol 0.3 (0.2 below the plane), molecules 0.1 (0.06 below), sensor at
  // 2 km; the same atmosphere seen from space.
  TestGrid tg;
  TestRecords rec;
  rec.num_quad.n_quad = 43;
  test::set_henyey_greenstein(rec, 0.6, 0);
  const float mu_s = 0.7f, mu_v = 0.9f;
  const ScatraResult p =
      scatra(0, 0.3f, 0.2f, 0.1f, 0.06f, 0.9f, 2.0f, 30, slots(tg), mu_s, mu_v, rec.records());
  const ScatraResult s =
      scatra(0, 0.3f, 0.3f, 0.1f, 0.1f, 0.9f, 1000.0f, 30, slots(tg), mu_s, mu_v, rec.records());
  EXPECT_EQ(rec.dovi_ier.error_flag, 0);
  EXPECT_FLOAT_EQ(p.ray.t_ud, std::exp(-0.06f / mu_v));
  EXPECT_FLOAT_EQ(p.aer.t_ud, std::exp(-0.2f / mu_v));
  EXPECT_FLOAT_EQ(p.mix.t_ud, std::exp(-0.26f / mu_v));
  for (const Transmittances* t : {&p.ray, &p.aer, &p.mix}) {
    EXPECT_GT(t->t_uf, 0.0f);
  }
  // Less atmosphere between the ground and the sensor: more light arrives
  // directly, less diffusely.
  EXPECT_LT(p.mix.t_uf, s.mix.t_uf);
  EXPECT_GT(p.mix.t_ud, s.mix.t_ud);
  // The solar path and the spherical albedo do not depend on the sensor.
  EXPECT_EQ(p.mix.t_dd, s.mix.t_dd);
  EXPECT_EQ(p.mix.t_df, s.mix.t_df);
  EXPECT_EQ(p.mix.s, s.mix.s);
  EXPECT_EQ(p.aer.s, s.aer.s);
  // The aerosol alone transmits more than with the molecules.
  EXPECT_GT(p.aer.t_dd + p.aer.t_df, p.mix.t_dd + p.mix.t_df);
}

TEST(Scatra, GroundSensorHasNoUpwardPath) {
  TestGrid tg;
  TestRecords rec;
  rec.num_quad.n_quad = 43;
  test::set_henyey_greenstein(rec, 0.6, 0);
  const ScatraResult t =
      scatra(0, 0.3f, 0.0f, 0.1f, 0.0f, 0.9f, 0.0f, 30, slots(tg), 0.7f, 0.9f, rec.records());
  for (const Transmittances* c : {&t.ray, &t.aer, &t.mix}) {
    EXPECT_EQ(c->t_ud, 1.0f);
    EXPECT_EQ(c->t_uf, 0.0f);
    EXPECT_GT(c->t_df, 0.0f);
    EXPECT_GT(c->s, 0.0f);
  }
  // The last solver call leaves the solar direction in the view slots.
  EXPECT_EQ(tg.dir_grid(25), 0.7f);
  EXPECT_EQ(tg.dir_grid(-25), -0.7f);
  EXPECT_EQ(tg.dir_grid(0), 0.7f);
}

TEST(Scatra, SensorAt900KilometresIsInsideTheAtmosphere) {
  // 900 km is the highest plane: the molecular view path goes through iso
  // and, with the whole atmosphere below, matches the satellite formulas.
  TestGrid tg;
  TestRecords rec;
  const ScatraResult p =
      scatra(0, 0.0f, 0.0f, 0.1f, 0.1f, 0.9f, 900.0f, 30, slots(tg), 0.6f, 0.8f, rec.records());
  const ScatraResult s =
      scatra(0, 0.0f, 0.0f, 0.1f, 0.1f, 0.9f, 1000.0f, 30, slots(tg), 0.6f, 0.8f, rec.records());
  EXPECT_FLOAT_EQ(p.ray.t_ud, s.ray.t_ud);
  EXPECT_NEAR(p.ray.t_uf / s.ray.t_uf, 1.0, 0.005);
}

}  // namespace
}  // namespace dov

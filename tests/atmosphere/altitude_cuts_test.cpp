#include "atmosphere/altitude_cuts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "atmosphere/profiles.h"

namespace dov {
namespace {

using Loader = void (*)(DoviAtm&);
const Loader all_models[] = {tropic, midsum, midwin, subsum, subwin, us62};

void expect_level_eq(const DoviAtm& a, int i, const DoviAtm& b, int k) {
  EXPECT_EQ(a.altitude_km(i), b.altitude_km(k)) << i << " <- " << k;
  EXPECT_EQ(a.pressure_mb(i), b.pressure_mb(k)) << i << " <- " << k;
  EXPECT_EQ(a.temperature_k(i), b.temperature_k(k)) << i << " <- " << k;
  EXPECT_EQ(a.h2o_density(i), b.h2o_density(k)) << i << " <- " << k;
  EXPECT_EQ(a.o3_density(i), b.o3_density(k)) << i << " <- " << k;
}

// 1.5 km: the target level lies half-way through layer 2..3, so its pressure
// is the geometric mean of theirs; old levels 3..33 move to 2..32 and level 33
// lands half-way between 100 km and the sentinel.
TEST(Pressure, TargetAtOneAndAHalfKilometres) {
  for (Loader load : all_models) {
    DoviAtm old, atm;
    load(old);
    load(atm);
    const TargetCut cut = pressure(atm, -1.5f);
    EXPECT_EQ(cut.target_altitude, 1.5f);
    EXPECT_EQ(atm.altitude_km(1), 1.5f);
    EXPECT_NEAR(atm.pressure_mb(1), std::sqrt(old.pressure_mb(2) * old.pressure_mb(3)),
                1e-5f * atm.pressure_mb(1));
    EXPECT_FLOAT_EQ(atm.temperature_k(1), 0.5f * (old.temperature_k(2) + old.temperature_k(3)));
    EXPECT_FLOAT_EQ(atm.h2o_density(1), 0.5f * (old.h2o_density(2) + old.h2o_density(3)));
    for (int i = 2; i <= 32; ++i) expect_level_eq(atm, i, old, i + 1);
    EXPECT_EQ(atm.altitude_km(33), 50049.5f);
    EXPECT_FLOAT_EQ(atm.pressure_mb(33), 0.5f * old.pressure_mb(33));
    expect_level_eq(atm, 34, old, 34);
  }
}

// A target exactly on a grid level takes the level above as the bracket: old
// level 3 (2 km) is reproduced by the interpolation, old levels 4..33 move to
// 2..31, and levels 32, 33 share the top interval in thirds.
TEST(Pressure, TargetOnAGridLevel) {
  DoviAtm old, atm;
  midsum(old);
  midsum(atm);
  pressure(atm, -2.0f);
  EXPECT_EQ(atm.altitude_km(1), 2.0f);
  EXPECT_NEAR(atm.pressure_mb(1), old.pressure_mb(3), 1e-6f * old.pressure_mb(3));
  EXPECT_FLOAT_EQ(atm.temperature_k(1), old.temperature_k(3));
  EXPECT_FLOAT_EQ(atm.h2o_density(1), old.h2o_density(3));
  EXPECT_FLOAT_EQ(atm.o3_density(1), old.o3_density(3));
  for (int i = 2; i <= 31; ++i) expect_level_eq(atm, i, old, i + 2);
  EXPECT_FLOAT_EQ(atm.altitude_km(32), 100.0f + 99899.0f / 3.0f);
  EXPECT_FLOAT_EQ(atm.altitude_km(33), 100.0f + 2.0f * 99899.0f / 3.0f);
  EXPECT_FLOAT_EQ(atm.temperature_k(32), 210.0f);
  expect_level_eq(atm, 34, old, 34);
}

TEST(Pressure, MinusHundredOrLessMeansNinetyNinePointNineNineKilometres) {
  for (float deck : {-100.0f, -150.0f, -1.0e6f}) {
    DoviAtm old, atm;
    us62(old);
    us62(atm);
    const TargetCut cut = pressure(atm, deck);
    EXPECT_EQ(cut.target_altitude, 99.99f);
    EXPECT_EQ(atm.altitude_km(1), 99.99f);
    EXPECT_GT(atm.pressure_mb(1), old.pressure_mb(33));
    EXPECT_LT(atm.pressure_mb(1), old.pressure_mb(32));
    expect_level_eq(atm, 2, old, 33);
    for (int i = 3; i <= 33; ++i) EXPECT_GT(atm.altitude_km(i), atm.altitude_km(i - 1));
    EXPECT_LT(cut.above.uh2o, 1e-6f);
    EXPECT_LT(cut.above.uo3, 1e-6f);
  }
}

// The columns are additive over layers: what lies below a height (the plane
// profile) plus what lies above it (the cut profile) is the whole column, up to
// the trapezoid rule on the split layer.
TEST(Pressure, ColumnsAboveAndBelowAddUpToTheWholeColumn) {
  for (Loader load : all_models) {
    DoviAtm full;
    load(full);
    const AbsorberColumns whole = absorber_columns(full);

    DoviAtm near_ground = full;
    const AbsorberColumns nearly = pressure(near_ground, -0.0001f).above;
    EXPECT_NEAR(nearly.uh2o, whole.uh2o, 1e-3f * whole.uh2o);
    EXPECT_NEAR(nearly.uo3, whole.uo3, 1e-3f * whole.uo3);

    for (float h : {0.7f, 3.7f, 12.3f, 27.0f}) {
      DoviAtm cut = full;
      const AbsorberColumns above = pressure(cut, -h).above;
      DoviPlanesim plane;
      const AbsorberColumns below = presplane(full, plane, h).below;
      EXPECT_NEAR(above.uh2o + below.uh2o, whole.uh2o, 0.01f * whole.uh2o) << h;
      EXPECT_NEAR(above.uo3 + below.uo3, whole.uo3, 0.01f * whole.uo3) << h;
      EXPECT_LT(above.uh2o, whole.uh2o);
    }
  }
}

// Target at 0 km, plane at 0.5 km: below the first grid level above the
// target, so the plane profile is the target level and then the plane level.
TEST(Presplane, PlaneBelowTheFirstGridLevel) {
  DoviAtm atm;
  us62(atm);
  DoviPlanesim plane;
  const PlaneCut cut = presplane(atm, plane, 0.5f);
  EXPECT_EQ(cut.plane_altitude, 0.5f);
  expect_level_eq(plane, 1, atm, 1);
  EXPECT_NEAR(plane.pressure_mb(2), std::sqrt(atm.pressure_mb(1) * atm.pressure_mb(2)),
              1e-5f * plane.pressure_mb(2));
  for (int k = 2; k <= 34; ++k) expect_level_eq(plane, k, plane, 2);
  EXPECT_EQ(plane.altitude_km(34), 0.5f);
  EXPECT_GT(cut.below.uh2o, 0.0f);
  EXPECT_LT(cut.below.uh2o, 0.5f * absorber_columns(atm).uh2o);
}

// The Rayleigh optical depth follows the air mass, i.e. the pressure
// difference: the fraction below the plane is close to 1 - p(plane) / p(ground).
TEST(Presplane, RayleighFractionFollowsThePressure) {
  for (Loader load : all_models) {
    DoviAtm atm;
    load(atm);
    for (float h : {0.5f, 3.0f, 10.0f, 50.0f}) {
      DoviPlanesim plane;
      const PlaneCut cut = presplane(atm, plane, h);
      const float mass = 1.0f - plane.pressure_mb(34) / atm.pressure_mb(1);
      EXPECT_NEAR(cut.ray_fraction, mass, 0.02f * mass) << h;
    }
  }
}

TEST(Presplane, HundredKilometresOrMoreArePlacedAtThousand) {
  DoviAtm atm;
  subwin(atm);
  pressure(atm, -1.0f);  // the plane is measured from the cut profile's level 1
  for (float h : {99.0f, 99.5f, 250.0f}) {
    DoviPlanesim plane;
    const PlaneCut cut = presplane(atm, plane, h);
    EXPECT_EQ(cut.plane_altitude, 1000.0f) << h;
    EXPECT_EQ(plane.altitude_km(34), 1000.0f);
  }
  DoviPlanesim plane;
  EXPECT_FLOAT_EQ(presplane(atm, plane, 98.9f).plane_altitude, 99.9f);
}

// Inside the top layer the pressure falls to the zero of the sentinel: the
// plane level gets pressure 0, the other fields their linear values, and all
// results stay finite; the columns are those of the whole profile.
TEST(Presplane, PlaneInTheTopLayerHasZeroPressure) {
  DoviAtm atm;
  tropic(atm);
  DoviPlanesim plane;
  const PlaneCut cut = presplane(atm, plane, 500.0f);
  for (int k = 1; k <= 33; ++k) expect_level_eq(plane, k, atm, k);
  EXPECT_EQ(plane.pressure_mb(34), 0.0f);
  EXPECT_FLOAT_EQ(plane.temperature_k(34), 210.0f);
  EXPECT_GE(plane.h2o_density(34), 0.0f);
  EXPECT_LT(plane.h2o_density(34), atm.h2o_density(33));
  EXPECT_TRUE(std::isfinite(cut.ray_fraction));
  EXPECT_GT(cut.ray_fraction, 0.99f);
  EXPECT_LT(cut.ray_fraction, 1.0f);
  const AbsorberColumns whole = absorber_columns(atm);
  EXPECT_EQ(cut.below.uh2o, whole.uh2o);
  EXPECT_EQ(cut.below.uo3, whole.uo3);
}

// Above the plane every level is the plane level: zero thickness, so what the
// profile holds up there changes neither the columns nor the plane profile.
TEST(Presplane, LayersAboveThePlaneAddNothing) {
  DoviAtm atm;
  midwin(atm);
  DoviPlanesim plane;
  const PlaneCut cut = presplane(atm, plane, 5.3f);
  for (int k = 8; k <= 34; ++k) expect_level_eq(plane, k, plane, 7);

  DoviAtm altered = atm;
  for (int k = 8; k <= 33; ++k) {
    altered.h2o_density(k) *= 3.0f;
    altered.o3_density(k) *= 3.0f;
    altered.temperature_k(k) += 20.0f;
  }
  DoviPlanesim plane2;
  const PlaneCut cut2 = presplane(altered, plane2, 5.3f);
  EXPECT_EQ(cut2.below.uh2o, cut.below.uh2o);
  EXPECT_EQ(cut2.below.uo3, cut.below.uo3);
  for (int k = 1; k <= 34; ++k) expect_level_eq(plane2, k, plane, k);
}

}  // namespace
}  // namespace dov

/*
 * Drives aeroso through the AerosolRecords helper for model codes 0 to 11 and for two codes
 * outside the accepted range, then checks the records it fills. Most tests build a new
 * AerosolRecords, call run once and read the extinction, albedo, asymmetry and phase tables back,
 * so nothing carries over between cases. Expected values come from hand-computed fractions, from
 * tables that bdm fills separately, or from the phase table of the same run. The last test checks
 * the 83-node angle grid on its own, since the interpolation tests rely on its node order.
 */
#include "aerosol/aeroso.h"

#include <gtest/gtest.h>

#include <cmath>

#include "aerosol/components.h"
#include "aerosol/phase_grid.h"
#include "aerosol_test_support.h"
#include "deck/deck_tokenizer.h"

namespace dov {
namespace {

using test::fractions;

const MixFractions kContinental = fractions(0.70f, 0.29f, 0.0f, 0.01f);
const MixFractions kNone = fractions(0.0f, 0.0f, 0.0f, 0.0f);

// Size distributions over small radii (a few series terms): one per Mie code.
void set_mie_model(MieIn& in, int code) {
  in = MieIn{};
  // The reset above also clears the weight that the AerosolRecords constructor set, so it has to
  // be given again here.
  in.dist_weight(1) = 1.0f;
  for (int l = 1; l <= n_wl_disc; ++l) {
    in.refr_real(l, 1) = 1.5f;
    in.refr_imag(l, 1) = 0.01f;
  }
  in.r_min = 0.05f;
  in.r_max = 1.0f;
  switch (code) {
    case 8:
      in.dist_p1(1) = 0.1f;
      in.dist_p2(1) = 2.0f;
      break;
    case 9:
      in.dist_p1(1) = 2.0f;
      in.dist_p2(1) = 10.0f;
      in.dist_p3(1) = 1.0f;
      break;
    case 10:
      in.dist_p1(1) = 4.0f;
      break;
    case 11:
      in.n_radii = 3;
      in.sp_radius(1) = 0.05f;
      in.sp_radius(2) = 0.2f;
      in.sp_radius(3) = 1.0f;
      in.sp_density(1) = 1.0f;
      in.sp_density(2) = 2.0f;
      in.sp_density(3) = 0.5f;
      // In single precision 1.0 + 1.0e-7 rounds up to the next float, about 1.00000012, which puts
      // r_max strictly above the last tabulated radius.
      in.r_max = in.sp_radius(3) + 1.0e-7f;
      break;
  }
}

TEST(AerosolAeroso, NoAerosolLeavesOnlyTheUnitExtinctionAt443nm) {
  test::AerosolRecords rec;
  // Filling with 7 first means the zeros expected below must be written by the run and cannot be
  // left from construction.
  rec.aer->aer_ssa.fill(7.0f);
  rec.phase->phase_i.fill(7.0f);
  rec.run(0, kNone, 0.3f);
  for (int l = 1; l <= n_wl_disc; ++l) {
    EXPECT_EQ(rec.aer->aer_ext(l), l == 4 ? 1.0f : 0.0f) << l;
    EXPECT_EQ(rec.aer->aer_ssa(l), 0.0f);
    EXPECT_EQ(rec.aer->aer_asym(l), 0.0f);
    EXPECT_EQ(rec.aer->aer_phase_i(l), 0.0f);
    for (int j = 1; j <= 83; ++j) EXPECT_EQ(rec.phase->phase_i(l, j), 0.0f);
  }
}

TEST(AerosolAeroso, ExtinctionIsRelativeTo550nmForEveryModel) {
  test::ScratchDir dir;
  for (int code = 1; code <= 11; ++code) {
    SCOPED_TRACE(code);
    test::AerosolRecords rec;
    if (code >= 8) set_mie_model(rec.mie_in, code);
    const MixFractions f = code == 4 ? fractions(0.2f, 0.3f, 0.4f, 0.1f) : kContinental;
    rec.run(code, f, -0.5f, dir.file("m" + std::to_string(code) + ".mie"));
    EXPECT_NEAR(rec.aer->aer_ext(l_550), 1.0f, 1e-6f);
    for (int l = 1; l <= n_wl_disc; ++l) {
      EXPECT_GT(rec.aer->aer_ssa(l), 0.0f) << l;
      EXPECT_LE(rec.aer->aer_ssa(l), 1.0f) << l;
      EXPECT_GT(rec.aer->aer_asym(l), 0.0f) << l;
      EXPECT_LT(rec.aer->aer_asym(l), 1.0f) << l;
    }
  }
}

// Continental: 0.70 / 18.28599, 0.29 / 1.8273731E-03, 0 and 0.01 / 6.0563041E-05
// by number; the few dust-like particles still give a sixth of the extinction.
TEST(AerosolAeroso, ContinentalNumberFractions) {
  test::AerosolRecords rec;
  const AerosolMix mix = rec.run(1, kContinental, -0.5f);
  ASSERT_EQ(mix.n_comp, 4);
  // The quotients are about 0.03828, 158.70, 0 and 165.12, with sum 323.85; 0.03828 / 323.85 gives
  // 1.182e-4 and 158.70 / 323.85 gives 0.4900.
  EXPECT_NEAR(mix.fraction(1), 1.182e-4, 5e-8);
  EXPECT_NEAR(mix.fraction(2), 0.4900, 5e-5);
  EXPECT_EQ(mix.fraction(3), 0.0);
  EXPECT_NEAR(mix.fraction(4), 0.5099, 5e-5);
  EXPECT_NEAR(mix.fraction(1) + mix.fraction(2) + mix.fraction(3) + mix.fraction(4), 1.0, 1e-7);
  // Number fraction times the component's own extinction, over that of the mixture: the dust-like
  // share at 550 nm.
  const double dust_share = mix.fraction(1) * rec.coef->comp_ext(1, l_550) / mix.ext_550;
  EXPECT_NEAR(dust_share, 0.156, 5e-4);
}

// A single component is returned as tabulated, whatever the code path.
TEST(AerosolAeroso, SingleComponentKeepsItsTables) {
  test::AerosolRecords rec;
  rec.run(5, kNone, -0.5f);
  // A second set of tables, filled independently of the run, serves as the reference.
  auto coef = std::make_unique<DoviCoef>();
  auto aerbas = std::make_unique<DoviAerbas>();
  bdm(*coef, *aerbas);
  for (int l = 1; l <= n_wl_disc; ++l) {
    EXPECT_FLOAT_EQ(rec.aer->aer_ssa(l), coef->comp_sca(1, l) / coef->comp_ext(1, l));
    EXPECT_FLOAT_EQ(rec.aer->aer_asym(l), coef->comp_asym(1, l));
    EXPECT_FLOAT_EQ(rec.aer->aer_ext(l), coef->comp_ext(1, l) / coef->comp_ext(1, l_550));
    for (int j : {1, 42, 83}) {
      EXPECT_FLOAT_EQ(rec.phase->phase_i(l, j), aerbas->base_phase_i(l, j));
      EXPECT_FLOAT_EQ(rec.phase->phase_q(l, j), aerbas->base_phase_q(l, j));
    }
  }
}

// Exactly backward uses the first interval with t = 0, exactly sideways the
// 90-degree node, exactly forward the last node.
TEST(AerosolAeroso, PhaseAtTheScatteringAngleOnGridNodes) {
  struct Case {
    float cos_scatter;
    int j;
  };
  for (const Case c : {Case{-1.0f, 1}, Case{0.0f, 42}, Case{1.0f, 83}}) {
    SCOPED_TRACE(c.cos_scatter);
    test::AerosolRecords rec;
    rec.run(1, kContinental, c.cos_scatter);
    for (int l = 1; l <= n_wl_disc; ++l) {
      const float v = rec.phase->phase_i(l, c.j);
      EXPECT_NEAR(rec.aer->aer_phase_i(l), v, 1e-6f * v) << l;
      // The tolerance is scaled by phase_i because phase_q and phase_u can be zero or negative,
      // where a tolerance relative to themselves would fail.
      EXPECT_NEAR(rec.aer->aer_phase_q(l), rec.phase->phase_q(l, c.j), 1e-6f * v) << l;
      EXPECT_NEAR(rec.aer->aer_phase_u(l), rec.phase->phase_u(l, c.j), 1e-6f * v) << l;
    }
  }
  const ScatterPoint back = scatter_point(phase_grid(83), -1.0f);
  EXPECT_EQ(back.j, 1);
  EXPECT_EQ(back.t, 0.0f);
}

TEST(AerosolAeroso, PhaseBetweenNodesIsInterpolatedLinearlyInTheCosine) {
  const PhaseGrid grid = phase_grid(83);
  const float cs = 0.25f * grid.mu(60) + 0.75f * grid.mu(61);
  test::AerosolRecords rec;
  rec.run(7, kNone, cs);
  // About 0.75, but recomputed from the rounded cs so that the rounding does not count as an
  // interpolation error.
  const float t = (cs - grid.mu(60)) / (grid.mu(61) - grid.mu(60));
  for (int l = 1; l <= n_wl_disc; ++l) {
    const float a = rec.phase->phase_i(l, 60), b = rec.phase->phase_i(l, 61);
    EXPECT_NEAR(rec.aer->aer_phase_i(l), a + t * (b - a), 1e-5f * a) << l;
  }
}

TEST(AerosolAeroso, WithoutPolarizationOnlyThePhaseFunctionIsMixed) {
  test::AerosolRecords rec;
  rec.run(2, fractions(0.0f, 0.05f, 0.95f, 0.0f), 0.2f, "", 0);
  for (int l = 1; l <= n_wl_disc; ++l) {
    EXPECT_GT(rec.aer->aer_phase_i(l), 0.0f);
    EXPECT_EQ(rec.aer->aer_phase_q(l), 0.0f);
    // Angle 83 is exactly forward, where phase_u equals phase_i for spheres when polarization is
    // computed, so a zero here is a telling check.
    EXPECT_EQ(rec.phase->phase_u(l, 83), 0.0f);
  }
}

TEST(AerosolAeroso, UnknownModelCodesAreInputErrors) {
  test::AerosolRecords rec;
  // 13 and -1 lie just outside the codes 0 to 12.
  EXPECT_THROW(rec.run(13, kContinental, 0.0f), InputError);
  EXPECT_THROW(rec.run(-1, kContinental, 0.0f), InputError);
}

TEST(AerosolPhaseGrid, EightyThreeAngles) {
  const PhaseGrid g = phase_grid(83);
  EXPECT_EQ(g.mu(1), -1.0f);
  EXPECT_EQ(g.mu(42), 0.0f);
  EXPECT_EQ(g.mu(83), 1.0f);
  double sum = 0.0;
  for (int j = 1; j <= 83; ++j) sum += g.weight(j);
  // The weights integrate over the cosine from -1 to 1, an interval of length 2.
  EXPECT_NEAR(sum, 2.0, 1e-5);
  for (int j = 1; j < 83; ++j) EXPECT_LT(g.mu(j), g.mu(j + 1)) << j;
  // The two ends and the 90-degree node carry no weight; they serve as exact angles for lookup,
  // and the other 80 nodes make up the whole sum.
  for (int j : {1, 42, 83}) EXPECT_EQ(g.weight(j), 0.0f);
}

}  // namespace
}  // namespace dov

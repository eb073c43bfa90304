// The scattering solution is all the stages that finish a scene read of the
// solvers' work: from it they give the same bits whatever the run's records
// hold afterwards, and solved at once from a deck read whole it is the one the
// run sequence solves between the deck's records.
#include "solution/scattering_solution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>

#include "api/run_sequence.h"
#include "deck/deck_reader.h"
#include "scene/ground_coupling.h"
#include "scene/spectral_loop.h"
#include "tests/api/deck_test_support.h"

namespace dov {
namespace {

// The spectral loop's band results (its step table of band code -2 aside).
BandResults loop(Run& run, const ScatteringSolution& solution) {
  StepTable steps;
  return spectral_loop(run, solution, steps);
}

using testing::Deck;

template <class T>
bool same_bits(const T& a, const T& b) {
  static_assert(std::is_trivially_copyable_v<T>);
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool same_field(const DynOffsetArray2<float>& a, const DynOffsetArray2<float>& b) {
  for (int k = 1; k <= az_count; ++k) {
    for (int j = -half_count; j <= half_count; ++j) {
      if (!same_bits(a(j, k), b(j, k))) return false;
    }
  }
  return true;
}

// A scene's ground terms, as the coupling leaves them for the loop.
struct GroundTerms {
  float sums[6];
  SpectralArray target, env, robar, ropbar, albedo;
};

GroundTerms ground_terms(const Run& run) {
  const BidirectionalGround& g = run.bidirectional;
  GroundTerms t{
      {g.sun_coupling_sum, g.sun_norm_sum, g.view_coupling_sum, g.view_norm_sum, g.robar, g.ropbar},
      {},
      {},
      {},
      {},
      {}};
  for (int l = run.cfg.first_step; l <= run.cfg.last_step; ++l) {
    t.target(l) = run.target_refl(l);
    t.env(l) = run.env_refl(l);
    t.robar(l) = run.robar(l);
    t.ropbar(l) = run.ropbar(l);
    t.albedo(l) = run.brdf_alb(l);
  }
  return t;
}

// Everything the solvers read or leave behind in the run, but for the grids'
// nodes and the deck's values: not a number. A stage that read any of it
// would give other bits (or NaN).
void overwrite_solver_state(Run& run) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  DoviPolar& p = run.dovi_polar;
  for (auto* a : {&p.quad_phase_i, &p.quad_phase_q, &p.quad_phase_u}) a->fill(nan);
  for (auto* a : {&p.coef_alpha, &p.coef_beta, &p.coef_gamma, &p.coef_zeta}) a->fill(nan);
  run.aeroprof.aer_od.fill(nan);
  run.aeroprof.aer_od55.fill(nan);
  run.aeroprof.aer_alt.fill(nan);
  DoviDisc& f = run.dovi_disc;
  for (auto* a : {&f.rho_atm, &f.tdir_down, &f.tdif_down, &f.tdir_up, &f.tdif_up, &f.sph_alb,
                  &f.rho_atm_q, &f.rho_atm_u}) {
    a->fill(nan);
  }
  f.wl_disc.fill(nan);
  f.ray_od.fill(nan);
  f.ray_od_plane.fill(nan);
  for (auto* a :
       {&run.dovi_aer.aer_ext, &run.dovi_aer.aer_ssa, &run.dovi_aer.aer_asym,
        &run.dovi_aer.aer_phase_i, &run.dovi_aer.aer_phase_q, &run.dovi_aer.aer_phase_u}) {
    a->fill(nan);
  }
  run.dovi_phase.phase_i.fill(nan);
  run.dovi_phase.phase_q.fill(nan);
  run.dovi_phase.phase_u.fill(nan);
  run.dir_grid(0) = run.dir_grid(-half_count) = run.dir_grid(half_count) = nan;
  // And a bidirectional ground's coupling, which is computed again.
  if (!bidirectional_ground(run.cfg)) return;
  run.bidirectional = BidirectionalGround{};
  for (int l = run.cfg.first_step; l <= run.cfg.last_step; ++l) {
    run.target_refl(l) = run.env_refl(l) = nan;
    run.robar(l) = run.ropbar(l) = run.brdf_alb(l) = nan;
  }
}

// A deck read by the run sequence, with or without its solution, on the
// numerics of `precision`.
struct Read {
  std::ostringstream report;
  std::unique_ptr<Run> run;
  std::unique_ptr<ScatteringSolution> solution;
};

std::unique_ptr<Read> read(const std::string& deck, Precision precision, bool solve) {
  auto r = std::make_unique<Read>();
  r->run = std::make_unique<Run>(r->report);
  r->run->precision = precision;
  if (solve) r->solution = std::make_unique<ScatteringSolution>();
  startup(*r->run);
  std::istringstream in(deck);
  DeckReader reader(in);
  EXPECT_TRUE(read_and_prepare(*r->run, reader, r->solution.get()));
  return r;
}

struct Case {
  const char* name;
  Deck deck;
  Precision precision;
};

const Case cases[] = {
    {"a satellite over the ocean, under a user aerosol profile, a band",
     Deck{.aerosol = "-1\n2\n1 0.2 1\n2 0.1 2\n",
          .amount = "",
          .band = "-2\n0.50 0.60\n",
          .ground = "0\n1\n6\n6.0 30.0 34.07 0\n"},
     Precision::standard},
    {"a plane over a Pinty-Verstraete ground, precise numerics",
     Deck{.sensor = "-3\n-1 -1\n-1\n", .ground = "0\n1\n2\n0 1 1\n1.5 0.2 0.1 0.3\n0.9 0.4 0.1\n"},
     Precision::precise},
    {"a sensor on the ground over an ocean, precise numerics",
     Deck{.sensor = "0\n", .ground = "0\n1\n6\n6.0 30.0 34.07 0\n"}, Precision::precise},
    {"a satellite over a Lambertian ground", Deck{.band = "-2\n0.40 0.45\n"}, Precision::standard},
};

TEST(ScatteringSolution, FinishingStagesReadNoOtherSolverState) {
  for (const Case& c : cases) {
    const auto r = read(c.deck.str(), c.precision, true);
    dov::Run& run = *r->run;
    const ScatteringSolution& solution = *r->solution;
    ASSERT_EQ(solution.ground_sky, bidirectional_ground(run.cfg)) << c.name;
    const GroundTerms ground = ground_terms(run);
    const BandResults results = loop(run, solution);
    ASSERT_TRUE(std::isfinite(results.toa_refl) && results.toa_refl > 0.0f) << c.name;

    overwrite_solver_state(run);
    if (solution.ground_sky) couple_bidirectional_ground(run, solution);
    const GroundTerms again = ground_terms(run);
    EXPECT_TRUE(same_bits(again.sums, ground.sums)) << c.name;
    for (int l = run.cfg.first_step; l <= run.cfg.last_step; ++l) {
      for (auto m : {&GroundTerms::target, &GroundTerms::env, &GroundTerms::robar,
                     &GroundTerms::ropbar, &GroundTerms::albedo}) {
        EXPECT_TRUE(same_bits((again.*m)(l), (ground.*m)(l))) << c.name << " step " << l;
      }
    }
    EXPECT_TRUE(same_bits(loop(run, solution), results)) << c.name;
  }
}

TEST(ScatteringSolution, SolvedAtOnceFromTheWholeDeckIsTheRunSequences) {
  for (const Case& c : cases) {
    const auto sequence = read(c.deck.str(), c.precision, true);
    const auto whole = read(c.deck.str(), c.precision, false);
    dov::Run& run = *whole->run;
    const ScatteringSolution at_once = solve_scattering(run, run.dovi_ier, run.report);
    const ScatteringSolution& s = *sequence->solution;
    EXPECT_TRUE(same_bits(at_once.functions, s.functions)) << c.name;
    EXPECT_TRUE(same_bits(at_once.aerosol, s.aerosol)) << c.name;
    EXPECT_TRUE(same_bits(at_once.equivalent, s.equivalent)) << c.name;
    EXPECT_TRUE(same_bits(at_once.phase_equivalent, s.phase_equivalent)) << c.name;
    EXPECT_TRUE(same_bits(at_once.aerosol_profile, s.aerosol_profile)) << c.name;
    ASSERT_EQ(at_once.ground_sky, s.ground_sky) << c.name;
    if (s.ground_sky) {
      EXPECT_TRUE(same_field(at_once.sky_sun, s.sky_sun)) << c.name;
      EXPECT_TRUE(same_field(at_once.sky_view, s.sky_view)) << c.name;
      couple_bidirectional_ground(run, at_once);
    }
    EXPECT_TRUE(same_bits(loop(run, at_once), loop(*sequence->run, s))) << c.name;
  }
}

}  // namespace
}  // namespace dov

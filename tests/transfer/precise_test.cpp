// The precise numerics of the solvers against exact and converged solutions:
// the molecular path reflectance against the exact tables of a Rayleigh
// atmosphere, its convergence in the layer count, a forward-scattering
// aerosol against a run converged in directions and layers, and the
// molecular transmittances and spherical albedo of a satellite sensor.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "aerosol/aeroso.h"
#include "atmosphere/profiles.h"
#include "tests/transfer/solver_test_support.h"
#include "transfer/atmref.h"
#include "transfer/numerics.h"
#include "transfer/odrayl.h"
#include "transfer/os.h"
#include "transfer/scatra.h"

namespace dov {
namespace {

using test::TestGrid;
using test::TestRecords;

constexpr float deg = 3.1415927f / 180.0f;

// The grid on which a precise run computes the atmospheric functions.
TestGrid precise_grid() {
  return TestGrid(precise_numerics.disc_half_count, 49, precise_numerics.directions);
}

SolverGridSlots slots(TestGrid& tg) {
  return {tg.half_count, tg.az_count, tg.dir_grid, tg.cos_weights, tg.az_grid};
}

AtmRefDepths molecules(float tau) { return {0.0f, 0.0f, tau, 0.0f, 0.0f, 0.0f, 0.0f, tau}; }

struct ExactRayleigh {
  float tau, mu_s, mu_v, rel_az_deg;
  float refl_i, refl_q, refl_u;
};

// Reflected Stokes parameters at the top of a molecular atmosphere without
// depolarization over a black ground: the corrected Coulson-Dave-Sekera
// tables of Natraj, Li & Yung (2009). Q is referred to the meridian plane of
// the view direction; U is compared in magnitude (its sign follows the
// azimuth convention).
constexpr ExactRayleigh exact_rayleigh[] = {
    {0.1, 0.4, 0.1, 180, 0.55992532, -0.04673067, 0.0},
    {0.1, 0.4, 0.1, 90, 0.33978140, 0.22266900, -0.22180155},
    {0.1, 0.4, 0.1, 0, 0.60428562, -0.00237038, 0.0},
    {0.1, 0.4, 0.4, 180, 0.16133590, -0.04811132, 0.0},
    {0.1, 0.4, 0.4, 90, 0.11860152, 0.07808115, -0.07053722},
    {0.1, 0.4, 0.4, 0, 0.21776570, 0.00831847, 0.0},
    {0.1, 0.4, 0.64, 180, 0.08651645, -0.05021465, 0.0},
    {0.1, 0.4, 0.64, 90, 0.07867135, 0.05221217, -0.03860495},
    {0.1, 0.4, 0.64, 0, 0.13593078, -0.00080030, 0.0},
    {0.1, 0.4, 1.0, 180, 0.05362325, -0.03623245, 0.0},
    {0.1, 0.4, 1.0, 90, 0.05362325, 0.03623245, 0.0},
    {0.1, 0.4, 1.0, 0, 0.05362325, -0.03623245, 0.0},
    {0.1, 0.8, 0.1, 180, 0.21137130, -0.11035801, 0.0},
    {0.1, 0.8, 0.1, 90, 0.17200755, -0.03931809, -0.15286065},
    {0.1, 0.8, 0.1, 0, 0.24194344, -0.07978587, 0.0},
    {0.1, 0.8, 0.4, 180, 0.06133085, -0.05051054, 0.0},
    {0.1, 0.8, 0.4, 90, 0.06479552, -0.00868014, -0.04894570},
    {0.1, 0.8, 0.4, 0, 0.10048741, -0.01135397, 0.0},
    {0.1, 0.8, 0.64, 180, 0.03798820, -0.03508809, 0.0},
    {0.1, 0.8, 0.64, 90, 0.04774774, -0.00026161, -0.02681140},
    {0.1, 0.8, 0.64, 0, 0.07230680, -0.00076950, 0.0},
    {0.1, 0.8, 1.0, 180, 0.03980816, -0.00824081, 0.0},
    {0.1, 0.8, 1.0, 90, 0.03980816, 0.00824081, 0.0},
    {0.1, 0.8, 1.0, 0, 0.03980816, -0.00824081, 0.0},
    {0.5, 0.4, 0.1, 180, 1.03470752, -0.02963908, 0.0},
    {0.5, 0.4, 0.1, 90, 0.68127105, 0.40619328, -0.37251597},
    {0.5, 0.4, 0.1, 0, 1.10921072, 0.04486410, 0.0},
    {0.5, 0.4, 0.4, 180, 0.54687208, -0.10790920, 0.0},
    {0.5, 0.4, 0.4, 90, 0.43108185, 0.25102330, -0.20898327},
    {0.5, 0.4, 0.4, 0, 0.71405870, 0.05927743, 0.0},
    {0.5, 0.4, 0.64, 180, 0.33642080, -0.14622955, 0.0},
    {0.5, 0.4, 0.64, 90, 0.31600585, 0.18190782, -0.12887140},
    {0.5, 0.4, 0.64, 0, 0.50137620, 0.01872582, 0.0},
    {0.5, 0.4, 1.0, 180, 0.21983663, -0.12376600, 0.0},
    {0.5, 0.4, 1.0, 90, 0.21983663, 0.12376600, 0.0},
    {0.5, 0.4, 1.0, 0, 0.21983663, -0.12376600, 0.0},
    {0.5, 0.8, 0.1, 180, 0.43631745, -0.18186847, 0.0},
    {0.5, 0.8, 0.1, 90, 0.36893234, -0.05677226, -0.27893139},
    {0.5, 0.8, 0.1, 0, 0.49210372, -0.12608219, 0.0},
    {0.5, 0.8, 0.4, 180, 0.25069796, -0.16224594, 0.0},
    {0.5, 0.8, 0.4, 90, 0.26578630, -0.02063288, -0.17057179},
    {0.5, 0.8, 0.4, 0, 0.38715540, -0.02578850, 0.0},
    {0.5, 0.8, 0.64, 180, 0.17735517, -0.13169969, 0.0},
    {0.5, 0.8, 0.64, 90, 0.21788310, 0.00330320, -0.10690146},
    {0.5, 0.8, 0.64, 0, 0.31418905, 0.00513419, 0.0},
    {0.5, 0.8, 1.0, 180, 0.18822392, -0.03390511, 0.0},
    {0.5, 0.8, 1.0, 90, 0.18822392, 0.03390511, 0.0},
    {0.5, 0.8, 1.0, 0, 0.18822392, -0.03390511, 0.0},
};

// The molecular path reflectance of a satellite sensor with the precise
// numerics, depolarization 0.
AtmRefResult precise_molecules(TestGrid& tg, TestRecords& rec, const ExactRayleigh& c,
                               int n_layers) {
  return atmref(0, 0, molecules(c.tau), 1000.0f, c.mu_s, c.mu_v, c.rel_az_deg * deg, n_layers,
                slots(tg), 1, tg.i_field(), rec.records(precise_numerics.solver));
}

TEST(PreciseNumerics, MolecularPathReflectanceMatchesTheExactTables) {
  TestGrid tg = precise_grid();
  TestRecords rec;
  rec.dovi_del.depol = 0.0f;
  for (const ExactRayleigh& c : exact_rayleigh) {
    const AtmRefResult r = precise_molecules(tg, rec, c, precise_numerics.n_layers);
    const std::string where = "tau " + std::to_string(c.tau) + ", mu_s " + std::to_string(c.mu_s) +
                              ", mu_v " + std::to_string(c.mu_v) + ", azimuth " +
                              std::to_string(c.rel_az_deg);
    EXPECT_NEAR(r.rho_ray / c.refl_i, 1.0, 2e-4) << where;
    EXPECT_NEAR(r.q_ray, c.refl_q, 2e-5) << where;
    EXPECT_NEAR(std::fabs(r.u_ray), std::fabs(c.refl_u), 2e-5) << where;
  }
}

TEST(PreciseNumerics, DoublingTheLayersChangesTheMolecularIntensityByLessThan1e4) {
  TestGrid tg = precise_grid();
  TestRecords rec;
  rec.dovi_del.depol = 0.0f;
  const int n = precise_numerics.n_layers;
  for (const ExactRayleigh& c : exact_rayleigh) {
    const float i_n = precise_molecules(tg, rec, c, n).rho_ray;
    const float i_2n = precise_molecules(tg, rec, c, 2 * n).rho_ray;
    EXPECT_NEAR(i_n / i_2n, 1.0, 1e-4)
        << c.tau << " " << c.mu_s << " " << c.mu_v << " " << c.rel_az_deg;
  }
}

// The continental aerosol (70 % dust-like, 29 % water-soluble, 1 % soot by
// volume) at 0.86 um with a depth of 1 at 550 nm (0.60 here), its phase
// matrix expanded into rec (to degree 79), under the molecules of the US 1962
// atmosphere (0.016): the depths of a satellite sensor.
AtmRefDepths continental_at_086(TestRecords& rec) {
  const int l = 14;  // 0.86 um
  auto aer = std::make_unique<DoviAer>();
  auto phase = std::make_unique<DoviPhase>();
  auto coef = std::make_unique<DoviCoef>();
  auto aerbas = std::make_unique<DoviAerbas>();
  auto mie = std::make_unique<MieIn>();
  WlArray wl;
  const float wl_disc[20] = {0.35f, 0.4f,   0.412f, 0.443f, 0.47f,  0.488f, 0.515f,
                             0.55f, 0.59f,  0.633f, 0.67f,  0.694f, 0.76f,  0.86f,
                             1.24f, 1.536f, 1.65f,  1.95f,  2.25f,  3.75f};
  for (int k = 1; k <= 20; ++k) wl(k) = wl_disc[k - 1];
  MixFractions mix;
  mix(1) = 0.70f;
  mix(2) = 0.29f;
  mix(3) = 0.0f;
  mix(4) = 0.01f;
  aeroso(1, mix, -0.5f, wl, std::string(80, ' '), 1, *aer, *phase, *coef, *aerbas, *mie,
         rec.num_quad, rec.report, 1);
  for (int k = 1; k <= rec.num_quad.n_quad; ++k) {
    rec.polar->quad_phase_i(k) = phase->phase_i(l, k);
    rec.polar->quad_phase_q(k) = phase->phase_q(l, k);
    rec.polar->quad_phase_u(k) = phase->phase_u(l, k);
  }
  trunca(*rec.polar, rec.num_quad, 1);
  DoviAtm atm;
  us62(atm);
  const float tau_ray = odrayl(atm, rec.dovi_del, wl(l));
  const float tau_aer = aer->aer_ext(l);
  const float ssa = aer->aer_ssa(l);
  return {tau_aer, tau_aer, tau_ray, ssa, ssa, tau_aer, tau_aer, tau_ray};
}

// The continental aerosol at 0.86 um seen from space: the precise numerics against a run
// converged in directions (40 per hemisphere) and layers (300). The forward
// peak of the phase function (expanded to degree 79) needs more than the run
// grid's 24 directions per hemisphere, exact only to degree 47: a nadir view
// errs by a third of a percent on them, and by less than 0.1 % on the 32
// directions of the atmospheric functions.
TEST(PreciseNumerics, AerosolPathReflectanceMatchesAConvergedRun) {
  struct Geometry {
    float mu_s, mu_v, rel_az_deg;
  };
  const Geometry geometries[] = {{0.6f, 1.0f, 0.0f}, {0.2f, 0.6f, 0.0f}};
  TestRecords rec;
  const AtmRefDepths d = continental_at_086(rec);
  SolverNumerics converged = precise_numerics.solver;
  converged.ospol_tail_measure = 1.0e-5;
  TestGrid fine(41, 49, DirectionRule::half_range_gauss);
  TestGrid grid = precise_grid();
  TestGrid run_grid(25, 49, precise_numerics.directions);
  auto mixed = [&](TestGrid& tg, int n_layers, const SolverNumerics& numerics, const Geometry& g) {
    AtmRefResult out;
    atmref_part(AtmRefPart::mixed, 0, d, 1000.0f, g.mu_s, g.mu_v, g.rel_az_deg * deg, n_layers,
                slots(tg), 1, tg.i_field(), tg.q_field(), tg.u_field(), rec.records(numerics), out);
    return out;
  };
  const int n = precise_numerics.n_layers;
  for (const Geometry& g : geometries) {
    const AtmRefResult ref = mixed(fine, 300, converged, g);
    const AtmRefResult r = mixed(grid, n, precise_numerics.solver, g);
    EXPECT_NEAR(r.rho_mix / ref.rho_mix, 1.0, 2e-3) << g.mu_s << " " << g.mu_v;
    EXPECT_NEAR(r.q_mix, ref.q_mix, 5e-5) << g.mu_s << " " << g.mu_v;
    EXPECT_NEAR(r.u_mix, ref.u_mix, 5e-5) << g.mu_s << " " << g.mu_v;
    if (g.mu_v == 1.0f) {
      EXPECT_NEAR(r.rho_mix / ref.rho_mix, 1.0, 1e-3);
      const AtmRefResult coarse = mixed(run_grid, n, precise_numerics.solver, g);
      EXPECT_GT(std::fabs(coarse.rho_mix / ref.rho_mix - 1.0), 2e-3);
    }
  }
}

// Molecules of depth 0.36 (0.4 um) seen from space: the precise numerics
// take the transmittances and the spherical albedo from iso, within 0.02 %
// of a run converged in directions and layers. A standard run keeps the
// closed formulas up to a slant depth of 1 and mixes in iso's totals beyond
// (the closed total alone was 2 % high at a cosine of 0.2): within 0.8 %
// at every cosine; its spherical albedo, csalbr at this depth, is 1.2 % low.
TEST(PreciseNumerics, MolecularTransmittancesOfASatelliteMatchAConvergedRun) {
  TestRecords rec;
  TestGrid fine(49, 49, DirectionRule::half_range_gauss);
  TestGrid grid = precise_grid();
  TestGrid standard_grid;
  const float tau = 0.36f;
  auto molecular = [&](TestGrid& tg, int n_layers, const SolverNumerics& numerics, float mu) {
    return scatra(0, 0.0f, 0.0f, tau, tau, 0.0f, 1000.0f, n_layers, slots(tg), mu, mu,
                  rec.records(numerics))
        .ray;
  };
  double worst_closed_t = 0.0, worst_closed_s = 0.0;
  for (float mu : {0.1f, 0.2f, 0.3f, 0.36f, 0.5f, 0.8f, 1.0f}) {
    const Transmittances ref = molecular(fine, 400, precise_numerics.solver, mu);
    const Transmittances t =
        molecular(grid, precise_numerics.n_layers, precise_numerics.solver, mu);
    const Transmittances closed =
        molecular(standard_grid, standard_numerics.n_layers, standard_numerics.solver, mu);
    EXPECT_EQ(t.t_dd, std::exp(-tau / mu));
    EXPECT_EQ(t.t_ud, t.t_dd);
    EXPECT_NEAR((t.t_dd + t.t_df) / (ref.t_dd + ref.t_df), 1.0, 2e-4) << mu;
    EXPECT_NEAR((t.t_ud + t.t_uf) / (ref.t_ud + ref.t_uf), 1.0, 2e-4) << mu;
    EXPECT_NEAR(t.s / ref.s, 1.0, 2e-4) << mu;
    worst_closed_t =
        std::fmax(worst_closed_t, (closed.t_dd + closed.t_df) / (ref.t_dd + ref.t_df) - 1.0);
    worst_closed_s = std::fmin(worst_closed_s, closed.s / ref.s - 1.0);
  }
  EXPECT_LT(worst_closed_t, 0.008);
  EXPECT_LT(worst_closed_s, -0.01);
}

// The standard run's molecular total transmittance goes from the closed
// formula to iso's between slant depths 1 and 1.5 without a step: across
// cosines 0.2 .. 0.42 (slant depths 1.8 .. 0.86 at a depth of 0.36) each
// value lies on the line through its neighbours 0.002 apart (a step of the
// 0.7 % between the two at a slant depth of 1 would stand 0.002 off it;
// the kinks where the mixing begins and ends, 1e-4).
TEST(PreciseNumerics, StandardMolecularTransmittanceIsContinuousInTheAngle) {
  TestRecords rec;
  TestGrid grid;
  const float tau = 0.36f;
  auto total = [&](float mu) {
    const Transmittances t = scatra(0, 0.0f, 0.0f, tau, tau, 0.0f, 1000.0f,
                                    standard_numerics.n_layers, slots(grid), mu, mu,
                                    rec.records(standard_numerics.solver))
                                 .ray;
    return static_cast<double>(t.t_dd) + t.t_df;
  };
  double worst = 0.0;
  for (int i = 1; i < 110; ++i) {
    const float mu = 0.2f + 0.002f * static_cast<float>(i);
    const double mid = 0.5 * (total(mu - 0.002f) + total(mu + 0.002f));
    worst = std::fmax(worst, std::fabs(total(mu) - mid));
  }
  EXPECT_LT(worst, 4e-4);  // the kinks where the mixing begins and ends: 1e-4
}

TEST(PreciseNumerics, ResamplingTheSkyKeepsPolynomialsOfTheFineGrid) {
  TestGrid fine = precise_grid();
  TestGrid run_grid(25, 3, precise_numerics.directions);
  const int h = fine.half_count;
  DynOffsetArray2<float> field(-h, h, 1, 3), out(-25, 25, 1, 3);
  auto p = [](double mu, int k) { return std::pow((1.0 + mu) / 2.0, 10 * k) + k; };
  for (int k = 1; k <= 3; ++k) {
    for (int i = 1; i <= h - 1; ++i) field(-i, k) = static_cast<float>(p(fine.dir_grid(i), k));
  }
  resample_downward(h, fine.dir_grid, field, 25, run_grid.dir_grid, 3, out);
  for (int k = 1; k <= 3; ++k) {
    for (int j = 1; j <= 24; ++j) {
      EXPECT_NEAR(out(-j, k) / p(run_grid.dir_grid(j), k), 1.0, 2e-6) << j << " " << k;
    }
  }
}

// The sky of a bidirectional ground under the continental aerosol: the
// coupling ratios (sky radiance weighted by a BRDF over the downward
// hemisphere, divided by the same without the BRDF) for a limb-brightening
// BRDF and a forward lobe, on the run grid's 24 half-range directions. Solved
// on them, the aureole's forward peak is integrated only to degree 47 and
// the ratios err by 2 % for a sun at the zenith; solved on the 32 directions
// of the atmospheric functions and read at the run grid's cosines, they stay
// within 0.1 % of a run converged in directions and layers.
TEST(PreciseNumerics, SkyOfABidirectionalGroundIsSolvedOnTheFinerGrid) {
  TestRecords rec;
  const AtmRefDepths d = continental_at_086(rec);
  TestGrid reference(41, 49, precise_numerics.directions);
  TestGrid fine = precise_grid();
  TestGrid run_grid(25, 49, precise_numerics.directions);
  SolverNumerics converged = precise_numerics.solver;
  converged.ospol_tail_measure = 1.0e-5;
  const int n = precise_numerics.n_layers;
  auto sky = [&](TestGrid& tg, int n_layers, const SolverNumerics& numerics, float mu_s) {
    tg.set_geometry(mu_s, 0.8f);
    os(0, d.tau_aer, d.tau_ray, d.ssa, d.tau_aer, d.tau_ray, 1000.0f, 0.0f, n_layers, tg.grid(),
       tg.i_field(), rec.records(numerics));
  };
  auto ratio = [](const TestGrid& tg, const DynOffsetArray2<float>& field, float mu_s, int brdf) {
    double a = 0.0, b = 0.0;
    for (int k = 1; k <= tg.az_count; ++k) {
      for (int j = 1; j <= tg.half_count - 1; ++j) {
        const double mu = tg.dir_grid(j), phi = tg.az_grid(k);
        const double cos_forward =
            mu * mu_s - std::sqrt((1.0 - mu * mu) * (1.0 - mu_s * mu_s)) * std::cos(phi);
        const double rho = brdf == 0 ? 2.0 - mu : 1.0 + 4.0 * std::exp(-8.0 * (1.0 - cos_forward));
        const double weight = field(-j, k) * mu * tg.cos_weights(j) * tg.az_weights(k);
        a += rho * weight;
        b += weight;
      }
    }
    return a / b;
  };
  double worst_direct = 0.0;
  for (float mu_s : {0.3f, 0.9f, 1.0f}) {
    sky(reference, 300, converged, mu_s);
    sky(fine, n, precise_numerics.solver, mu_s);
    DynOffsetArray2<float> resampled(-25, 25, 1, 49);
    resample_downward(fine.half_count, fine.dir_grid, fine.I, 25, run_grid.dir_grid, 49, resampled);
    sky(run_grid, n, precise_numerics.solver, mu_s);
    for (int brdf : {0, 1}) {
      const double ref = ratio(reference, reference.I, mu_s, brdf);
      EXPECT_NEAR(ratio(run_grid, resampled, mu_s, brdf) / ref, 1.0, 1e-3) << mu_s << " " << brdf;
      worst_direct =
          std::fmax(worst_direct, std::fabs(ratio(run_grid, run_grid.I, mu_s, brdf) / ref - 1.0));
    }
  }
  EXPECT_GT(worst_direct, 0.01);
}

}  // namespace
}  // namespace dov

#include "transfer/discom.h"
#include "transfer/interp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

#include "atmosphere/profiles.h"
#include "tests/aerosol/aerosol_test_support.h"
#include "tests/transfer/solver_test_support.h"
#include "tests/transfer/water_cloud.h"
#include "transfer/atmref.h"
#include "transfer/odrayl.h"
#include "transfer/solver_divergence.h"

namespace dov {
namespace {

struct WavelengthChoice {
  float wl_inf, wl_sup;
  std::vector<int> computed;
};

TEST(Discom, DiscreteWavelengthsBracketTheBand) {
  const OffsetArray<float, 1, 20> wl = test::discrete_wavelengths();
  std::vector<int> all;
  for (int l = 1; l <= 20; ++l) all.push_back(l);
  for (const WavelengthChoice& c : {
           WavelengthChoice{0.55f, 0.55f, {7, 8, 9}},  // one wavelength on a node
           WavelengthChoice{0.56f, 0.56f, {8, 9}},     // between two nodes
           WavelengthChoice{0.5f, 0.6f, {6, 7, 8, 9, 10}},
           // Below 0.35 um the ultraviolet wavelengths -9..0 (0.25 .. 0.34 um)
           WavelengthChoice{0.25f, 0.3f, {-9, -8, -7, -6, -5, -4, -3}},
           WavelengthChoice{0.305f, 0.305f, {-4, -3}},
           WavelengthChoice{0.34f, 0.36f, {0, 1, 2}},
           WavelengthChoice{0.35f, 0.35f, {1, 2}},    // the first node
           WavelengthChoice{0.349f, 0.349f, {1, 2}},  // on the step of the first node
           WavelengthChoice{3.8f, 4.0f, {19, 20}},    // wholly above 3.75 um
           WavelengthChoice{3.75f, 3.75f, {19, 20}},  // the last node
           WavelengthChoice{0.35f, 4.0f, all},
       }) {
    const WlFlags needed = discrete_wavelengths_needed(wl, c.wl_inf, c.wl_sup);
    std::vector<int> got;
    for (int l = first_wl_uv; l <= 20; ++l) {
      if (needed(l)) got.push_back(l);
    }
    EXPECT_EQ(got, c.computed) << c.wl_inf << " - " << c.wl_sup;
  }
}

// The records of one discom call, set up as the run sequence leaves them:
// US 1962 profile, continental aerosol (or none), the solver grid of a run.
struct DiscomFixture {
  test::TestGrid tg{9, 17};  // a coarse grid and few layers keep the solver calls short
  test::AerosolRecords aerosol;
  DoviAtm atm;
  DoviDel del;
  MultOrder order;
  DoviFfu ffu;
  std::unique_ptr<DoviPolar> polar = std::make_unique<DoviPolar>();
  AeroProf prof;
  DoviIer ier;
  std::ostringstream out;
  Report report{out};
  DoviDisc disc;
  WlFlags computed;

  DiscomFixture(int aer_model, float wl_inf, float wl_sup) {
    us62(atm);
    aerosol.run(aer_model, test::fractions(0.70f, 0.29f, 0.0f, 0.01f), -0.3f);
    ffu.wl_inf = wl_inf;
    ffu.wl_sup = wl_sup;
    disc.wl_disc = test::discrete_wavelengths();
    // Marks what discom leaves alone.
    disc.rho_atm.fill(-1.0f);
    disc.tdif_down.fill(-1.0f);
    disc.ray_od.fill(-1.0f);
  }
  void run(const DiscomInputs& in) {
    const SolverGridSlots grid{tg.half_count, tg.az_count, tg.dir_grid, tg.cos_weights, tg.az_grid};
    const DiscomRecords rec{
        ffu,    atm,  *aerosol.aer, *aerosol.phase, del, order, aerosol.num_quad,
        *polar, prof, ier,          report};
    computed = discom(in, 20, grid, rec, disc);
  }
  float tau_aer(int l, float aod550) const { return aerosol.aer->aer_ext(l) * aod550; }
};

// A satellite sensor, continental aerosol of depth 0.3, one wavelength at
// 0.55 um, fully polarized: one discom call shared by the checks.
class DiscomSatellite : public ::testing::Test {
 protected:
  static constexpr float mu_s = 0.6f, mu_v = 0.85f, aod = 0.3f;
  static void SetUpTestSuite() {
    f_ = new DiscomFixture(1, 0.55f, 0.55f);
    f_->run({4, 1, 0, mu_s, mu_v, aod, aod, 1000.0f, 1.0f, 1.0f, 1});
  }
  static void TearDownTestSuite() {
    delete f_;
    f_ = nullptr;
  }
  static DiscomFixture* f_;
};
DiscomFixture* DiscomSatellite::f_ = nullptr;

TEST_F(DiscomSatellite, ComputesOnlyTheBracketingWavelengths) {
  const DoviDisc& d = f_->disc;
  for (int l = 1; l <= 20; ++l) {
    const bool inside = l >= 7 && l <= 9;
    EXPECT_EQ(f_->computed(l), inside) << l;
    if (!inside) {
      EXPECT_EQ(d.ray_od(l), -1.0f) << l;
      EXPECT_EQ(d.rho_atm(2, l), -1.0f) << l;
      EXPECT_EQ(d.tdif_down(2, l), -1.0f) << l;
    }
  }
  EXPECT_EQ(f_->ier.error_flag, 0);
}

TEST_F(DiscomSatellite, OpticalDepthsAndDirectTransmittances) {
  const DoviDisc& d = f_->disc;
  for (int l = 7; l <= 9; ++l) {
    const float tau_ray = odrayl(f_->atm, f_->del, d.wl_disc(l));
    const float tau_aer = f_->tau_aer(l, aod);
    EXPECT_EQ(d.ray_od(l), tau_ray);
    EXPECT_EQ(d.ray_od_plane(l), tau_ray);
    EXPECT_FLOAT_EQ(d.tdir_down(1, l), std::exp(-tau_ray / mu_s));
    EXPECT_FLOAT_EQ(d.tdir_down(2, l), std::exp(-(tau_aer + tau_ray) / mu_s));
    EXPECT_FLOAT_EQ(d.tdir_down(3, l), std::exp(-tau_aer / mu_s));
    EXPECT_FLOAT_EQ(d.tdir_up(1, l), std::exp(-tau_ray / mu_v));
    EXPECT_FLOAT_EQ(d.tdir_up(2, l), std::exp(-(tau_aer + tau_ray) / mu_v));
    EXPECT_FLOAT_EQ(d.tdir_up(3, l), std::exp(-tau_aer / mu_v));
  }
  // Molecular scattering falls off steeply with the wavelength.
  EXPECT_GT(d.ray_od(7), d.ray_od(8));
  EXPECT_GT(d.ray_od(8), d.ray_od(9));
}

TEST_F(DiscomSatellite, ReflectancesAndAlbedosOfTheThreeAtmospheres) {
  const DoviDisc& d = f_->disc;
  for (int l = 7; l <= 9; ++l) {
    EXPECT_GT(d.rho_atm(3, l), 0.0f) << l;
    EXPECT_GT(d.rho_atm(2, l), d.rho_atm(1, l)) << l;
    EXPECT_GT(d.rho_atm(2, l), d.rho_atm(3, l)) << l;
    EXPECT_GT(d.sph_alb(2, l), d.sph_alb(1, l)) << l;
    EXPECT_GT(d.sph_alb(3, l), 0.0f) << l;
    for (int c = 1; c <= 3; ++c) {
      EXPECT_NE(d.rho_atm_u(c, l), u_absent) << c << " " << l;
      EXPECT_GT(d.tdif_down(c, l), 0.0f) << c << " " << l;
      EXPECT_GT(d.tdif_up(c, l), 0.0f) << c << " " << l;
      EXPECT_LT(d.tdir_down(c, l) + d.tdif_down(c, l), 1.0f) << c << " " << l;
    }
    // The molecular path reflectance is strongly polarized; the aerosol
    // lowers the degree of polarization.
    auto dop = [&](int c) {
      return std::hypot(d.rho_atm_q(c, l), d.rho_atm_u(c, l)) / d.rho_atm(c, l);
    };
    EXPECT_GT(dop(1), 0.1f) << l;
    EXPECT_LT(dop(1), 1.0f) << l;
    EXPECT_LT(dop(2), dop(1)) << l;
  }
  EXPECT_GT(d.rho_atm(1, 7), d.rho_atm(1, 8));
  EXPECT_GT(d.rho_atm(1, 8), d.rho_atm(1, 9));
}

TEST_F(DiscomSatellite, LeavesTheExpansionOfTheLastWavelength) {
  for (int k = 1; k <= 83; ++k) {
    EXPECT_EQ(f_->polar->quad_phase_i(k), f_->aerosol.phase->phase_i(9, k)) << k;
    EXPECT_EQ(f_->polar->quad_phase_q(k), f_->aerosol.phase->phase_q(9, k)) << k;
  }
  EXPECT_FLOAT_EQ(f_->polar->coef_beta(0), 1.0f);
  EXPECT_NE(f_->polar->coef_gamma(2), 0.0f);  // polarized expansion
}

TEST(Discom, GroundLevelSensorHasNoPathReflectance) {
  // Sensor on the ground, continental aerosol in a user profile of two layers
  // (0.2 in the lowest kilometre, 0.1 up to 3 km), a band below 0.35 um.
  DiscomFixture f(1, 0.25f, 0.3f);
  f.prof.n_aer_layers = 2;
  f.prof.aer_alt(0) = 3.0f;
  f.prof.aer_alt(1) = 1.0f;
  f.prof.aer_alt(2) = 0.0f;
  f.prof.aer_od55(1) = 0.1f;
  f.prof.aer_od55(2) = 0.2f;
  f.run({0, 1, 1, 0.6f, 0.85f, 0.3f, 0.0f, 0.0f, 1.0f, 0.0f, 1});
  const DoviDisc& d = f.disc;
  EXPECT_EQ(d.first_l, first_wl_uv);
  for (int l = first_wl_uv; l <= -3; ++l) {
    ASSERT_TRUE(f.computed(l));
    EXPECT_EQ(d.ray_od_plane(l), 0.0f);
    for (int c = 1; c <= 3; ++c) {
      EXPECT_EQ(d.rho_atm(c, l), 0.0f);
      EXPECT_EQ(d.rho_atm_q(c, l), 0.0f);
      EXPECT_EQ(d.rho_atm_u(c, l), u_absent);
      EXPECT_EQ(d.tdir_up(c, l), 1.0f);
      EXPECT_EQ(d.tdif_up(c, l), 0.0f);
      EXPECT_GT(d.tdif_down(c, l), 0.0f);
    }
  }
  EXPECT_FALSE(f.computed(-2));
  EXPECT_FALSE(f.computed(1));
  // The profile gained its aerosol-free top layer and holds the depths of the
  // last wavelength computed (0.31 um, where the aerosol's extinction is the
  // power law of its values at 0.35 and 0.4 um).
  ASSERT_EQ(f.prof.n_aer_layers, 3);
  EXPECT_EQ(f.prof.aer_alt(0), 300.0f);
  const float ext = aerosol_optics(f.disc, *f.aerosol.aer, -3).ext;
  EXPECT_GT(ext, f.aerosol.aer->aer_ext(1));
  EXPECT_EQ(f.prof.aer_od(1), 0.0f);
  EXPECT_EQ(f.prof.aer_od(2), ext * 0.1f);
  EXPECT_EQ(f.prof.aer_od(3), ext * 0.2f);
  EXPECT_EQ(f.ier.error_flag, 0);
}

TEST(Discom, WithoutAerosolTheMixedAtmosphereIsTheMolecularOne) {
  // A plane 3 km above the target with 70 % of the molecules below it; a
  // band above 3.75 um.
  DiscomFixture f(0, 3.8f, 4.0f);
  f.run({2, 0, 0, 0.6f, 0.85f, 0.0f, 0.0f, 3.0f, 0.4f, 0.7f, 1});
  const DoviDisc& d = f.disc;
  for (int l = 19; l <= 20; ++l) {
    ASSERT_TRUE(f.computed(l));
    EXPECT_FLOAT_EQ(d.ray_od_plane(l), 0.7f * d.ray_od(l));
    for (auto field :
         {&DoviDisc::rho_atm, &DoviDisc::rho_atm_q, &DoviDisc::rho_atm_u, &DoviDisc::tdir_down,
          &DoviDisc::tdif_down, &DoviDisc::tdir_up, &DoviDisc::tdif_up, &DoviDisc::sph_alb}) {
      EXPECT_EQ((d.*field)(2, l), (d.*field)(1, l)) << l;
    }
    EXPECT_EQ(d.rho_atm(3, l), 0.0f);
    EXPECT_EQ(d.rho_atm_q(3, l), 0.0f);
    EXPECT_EQ(d.rho_atm_u(3, l), 0.0f);
    EXPECT_GT(d.rho_atm(1, l), 0.0f);
  }
  EXPECT_FALSE(f.computed(18));
}

TEST(Discom, DivergingSeriesIsReportedWithItsWavelength) {
  // A ".mie" model of cloud droplets tabulated at 123 angles, depth 2, seen
  // from the ground: only iso runs, and its orders diverge at the first
  // wavelength computed for a band at 0.55 um.
  DiscomFixture f(0, 0.55f, 0.55f);
  const test::CloudPhase cloud = test::water_cloud_phase(123);
  f.aerosol.num_quad.n_quad = 123;
  for (int l = 1; l <= 20; ++l) {
    f.aerosol.aer->aer_ext(l) = 1.0f;
    f.aerosol.aer->aer_ssa(l) = 1.0f;
    for (int k = 1; k <= 123; ++k) {
      f.aerosol.phase->phase_i(l, k) = cloud.i(k);
      f.aerosol.phase->phase_q(l, k) = cloud.q(k);
      f.aerosol.phase->phase_u(l, k) = cloud.u(k);
    }
  }
  try {
    f.run({0, 12, 0, 0.8f, 0.9f, 2.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1});
    ADD_FAILURE() << "no divergence reported; spherical albedo " << f.disc.sph_alb(3, 7);
  } catch (const SolverDivergence& e) {
    EXPECT_EQ(e.solver(), "iso");
    EXPECT_EQ(e.wavelength(), 0.515f);
    EXPECT_EQ(std::string(e.what()).rfind("iso at 0.515 um: ", 0), 0u) << e.what();
  }
}

}  // namespace
}  // namespace dov

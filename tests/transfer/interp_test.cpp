#include "transfer/interp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tests/aerosol/aerosol_test_support.h"

namespace dov {
namespace {

// Power laws a wl^-k at the 20 discrete wavelengths in every field, as
// discom would leave them for a satellite sensor with aerosol.
struct PowerLawDisc {
  DoviDisc disc;
  std::unique_ptr<DoviAer> aer = std::make_unique<DoviAer>();
  DoviDel del;

  static float law(float a, float k, float wl) { return a * std::pow(wl, -k); }

  PowerLawDisc() {
    disc.wl_disc = test::discrete_wavelengths();
    for (int l = 1; l <= 20; ++l) {
      const float wl = disc.wl_disc(l);
      disc.ray_od(l) = law(0.0088f, 4.0f, wl);
      disc.ray_od_plane(l) = law(0.0044f, 4.0f, wl);
      for (int c = 1; c <= 3; ++c) {
        disc.rho_atm(c, l) = law(0.02f * c, 2.0f, wl);
        disc.rho_atm_q(c, l) = law(-0.01f * c, 1.5f, wl);
        disc.rho_atm_u(c, l) = law(0.005f * c, 1.0f, wl);
        disc.tdir_down(c, l) = law(0.8f - 0.1f * c, -0.05f, wl);
        disc.tdif_down(c, l) = law(0.05f * c, 1.0f, wl);
        disc.tdir_up(c, l) = law(0.85f - 0.1f * c, -0.05f, wl);
        disc.tdif_up(c, l) = law(0.04f * c, 1.0f, wl);
        disc.sph_alb(c, l) = law(0.03f * c, 1.2f, wl);
      }
      aer->aer_ext(l) = law(0.55f, 1.3f, wl) / law(0.55f, 1.3f, 0.55f);
      aer->aer_ssa(l) = law(0.9f, 0.02f, wl);
      aer->aer_phase_i(l) = law(0.3f, 0.5f, wl);
      aer->aer_phase_q(l) = law(0.05f, 0.5f, wl);
      aer->aer_phase_u(l) = law(0.25f, 0.5f, wl);
    }
  }
  // Sun and view so low (cosines 1e-5) that the direct parts of the
  // transmittances, exp(-depth / mu), lie far below these tables' totals,
  // which then follow their own laws.
  InterpResult at(float wl, int aer_model = 1, int sensor_code = 4) const {
    return interp(aer_model, sensor_code, wl, 0.2f, 0.1f, -0.5f, 1e-5f, 1e-5f, 1, disc, *aer, del);
  }
};

TEST(Interp, DiscreteWavelengthGivesTheStoredValues) {
  const PowerLawDisc p;
  const DoviDisc& d = p.disc;
  for (int l : {1, 8, 13, 19, 20}) {
    const InterpResult r = p.at(d.wl_disc(l));
    EXPECT_FLOAT_EQ(r.rho_ray, d.rho_atm(1, l)) << l;
    EXPECT_FLOAT_EQ(r.rho_mix, d.rho_atm(2, l)) << l;
    EXPECT_FLOAT_EQ(r.rho_aer, d.rho_atm(3, l)) << l;
    EXPECT_FLOAT_EQ(r.q_mix, d.rho_atm_q(2, l)) << l;
    EXPECT_FLOAT_EQ(r.u_aer, d.rho_atm_u(3, l)) << l;
    EXPECT_FLOAT_EQ(r.tau_ray, d.ray_od(l)) << l;
    EXPECT_FLOAT_EQ(r.tau_ray_p, d.ray_od_plane(l)) << l;
    EXPECT_FLOAT_EQ(r.t_down_ray, d.tdir_down(1, l) + d.tdif_down(1, l)) << l;
    EXPECT_FLOAT_EQ(r.t_down, d.tdir_down(2, l) + d.tdif_down(2, l)) << l;
    EXPECT_FLOAT_EQ(r.t_up_aer, d.tdir_up(3, l) + d.tdif_up(3, l)) << l;
    EXPECT_FLOAT_EQ(r.s_alb, d.sph_alb(2, l)) << l;
    EXPECT_FLOAT_EQ(r.tau_aer, p.aer->aer_ext(l) * 0.2f) << l;
    EXPECT_FLOAT_EQ(r.tau_aer_p, p.aer->aer_ext(l) * 0.1f) << l;
    EXPECT_FLOAT_EQ(r.tau_sca, p.aer->aer_ext(l) * p.aer->aer_ssa(l) * 0.2f) << l;
    EXPECT_FLOAT_EQ(r.ph_aer, p.aer->aer_phase_i(l)) << l;
  }
}

TEST(Interp, PowerLawsAreFollowedBetweenAndBeyondTheDiscreteWavelengths) {
  // Inside the range, below 0.35 um (the first interval's law) and above
  // 3.75 um (the last interval's law).
  const PowerLawDisc p;
  for (float wl : {0.25f, 0.3f, 0.5f, 0.9f, 2.0f, 3.9f, 4.0f}) {
    const InterpResult r = p.at(wl);
    EXPECT_NEAR(r.tau_ray / PowerLawDisc::law(0.0088f, 4.0f, wl), 1.0, 2e-5) << wl;
    EXPECT_NEAR(r.rho_mix / PowerLawDisc::law(0.04f, 2.0f, wl), 1.0, 2e-5) << wl;
    EXPECT_NEAR(r.s_alb_ray / PowerLawDisc::law(0.03f, 1.2f, wl), 1.0, 2e-5) << wl;
    // Q of magnitude above 0.001 on both sides: power law even when negative.
    EXPECT_NEAR(r.q_aer / PowerLawDisc::law(-0.03f, 1.5f, wl), 1.0, 2e-5) << wl;
  }
}

TEST(Interp, UltravioletWavelengthsContinueTheSetBelow035um) {
  // With the ultraviolet wavelengths computed (first_l -4) the loop reads
  // them below 0.35 um instead of the first interval's law: here their
  // molecular reflectance lies 10 % off that law, their spherical albedo 5 %.
  PowerLawDisc p;
  DoviDisc& d = p.disc;
  d.first_l = first_wl_uv;
  for (int l = first_wl_uv; l <= 0; ++l) {
    const float wl = wl_of(d, l);
    d.ray_od(l) = PowerLawDisc::law(0.0088f, 4.0f, wl);
    for (int c = 1; c <= 3; ++c) {
      d.rho_atm(c, l) = 1.1f * PowerLawDisc::law(0.02f * c, 2.0f, wl);
      d.tdir_down(c, l) = p.disc.tdir_down(c, 1);
      d.tdif_down(c, l) = p.disc.tdif_down(c, 1);
      d.tdir_up(c, l) = p.disc.tdir_up(c, 1);
      d.tdif_up(c, l) = p.disc.tdif_up(c, 1);
      d.sph_alb(c, l) = 1.05f * PowerLawDisc::law(0.03f * c, 1.2f, wl);
    }
  }
  for (int l = first_wl_uv; l <= 0; ++l) {
    const InterpResult r = p.at(wl_of(d, l));
    EXPECT_FLOAT_EQ(r.rho_ray, d.rho_atm(1, l)) << l;
    EXPECT_FLOAT_EQ(r.s_alb, d.sph_alb(2, l)) << l;
    EXPECT_FLOAT_EQ(r.tau_ray, d.ray_od(l)) << l;
    // The aerosol's optics there are the law of its tables at 0.35 and 0.4 um.
    const float wl = wl_of(d, l);
    EXPECT_NEAR(r.tau_aer / (0.2f * PowerLawDisc::law(0.55f, 1.3f, wl) /
                             PowerLawDisc::law(0.55f, 1.3f, 0.55f)),
                1.0, 2e-5)
        << l;
    EXPECT_NEAR(r.ph_aer / PowerLawDisc::law(0.3f, 0.5f, wl), 1.0, 2e-5) << l;
  }
  // Between 0.34 um and the first discrete wavelength: the law of the two.
  const InterpResult r = p.at(0.345f);
  const double k = std::log(static_cast<double>(d.rho_atm(1, 1)) / d.rho_atm(1, 0)) /
                   std::log(0.35 / 0.34);
  EXPECT_NEAR(r.rho_ray / (d.rho_atm(1, 0) * std::pow(0.345 / 0.34, k)), 1.0, 2e-5);
  // Without them (first_l 1), the first interval's law as before.
  d.first_l = 1;
  EXPECT_NEAR(p.at(0.29f).rho_ray / PowerLawDisc::law(0.02f, 2.0f, 0.29f), 1.0, 2e-5);
}

TEST(Interp, SignChangingStokesComponentIsInterpolatedLinearly) {
  PowerLawDisc p;
  p.disc.rho_atm_q(2, 8) = -0.01f;   // 0.55 um
  p.disc.rho_atm_q(2, 9) = 0.02f;    // 0.59 um
  p.disc.rho_atm_u(1, 8) = 0.0005f;  // too small for a power law
  p.disc.rho_atm_u(1, 9) = 0.004f;
  const InterpResult r = p.at(0.57f);
  EXPECT_NEAR(r.q_mix, -0.01f + 0.03f * 0.5f, 1e-6);
  EXPECT_NEAR(r.u_ray, 0.0005f + 0.0035f * 0.5f, 1e-6);
}

TEST(Interp, ZeroValuesDoNotBreakThePowerLaw) {
  // An aerosol model with no aerosol amount leaves zero aerosol reflectance
  // and spherical albedo at the discrete wavelengths.
  PowerLawDisc p;
  for (int l = 1; l <= 20; ++l) {
    p.disc.rho_atm(3, l) = 0.0f;
    p.disc.sph_alb(3, l) = 0.0f;
  }
  const InterpResult r = p.at(0.57f);
  EXPECT_EQ(r.rho_aer, 0.0f);
  EXPECT_EQ(r.s_alb_aer, 0.0f);
}

TEST(Interp, SteepPowerLawStaysFinite) {
  // Values orders of magnitude apart between 0.55 and 0.59 um (an aerosol
  // whose real refractive index is 1.0001 at 0.59 um nearly stops scattering
  // there), as exponents of about -150 to 300: the law itself is in range
  // although wl^k is not.
  const OffsetArray<float, 1, 20> wl_disc = test::discrete_wavelengths();
  struct Case {
    float x1, x2, wl;
  };
  const Case cases[] = {
      {0.0178744f, 4.31535e-07f, 0.555f},  // the aerosol path reflectance of that deck
      {0.0178744f, 4.31535e-07f, 0.56f},
      {0.0178744f, 4.31535e-07f, 0.589f},
      {4.31535e-07f, 0.0178744f, 0.551f},
      {0.2f, 1e-9f, 0.58f},
      {1e-9f, 0.2f, 0.552f},
  };
  for (const Case& c : cases) {
    const WlBracket b(wl_disc, c.wl);
    ASSERT_EQ(b.kb, 8);
    const double k = std::log(static_cast<double>(c.x2) / c.x1) / std::log(0.59 / 0.55);
    const double expected = c.x1 * std::pow(static_cast<double>(c.wl) / 0.55, k);
    const float v = b.power(c.x1, c.x2);
    EXPECT_TRUE(std::isfinite(v)) << c.wl;
    EXPECT_NEAR(v / expected, 1.0, 1e-4) << c.x1 << " " << c.x2 << " at " << c.wl;
  }
}

TEST(Interp, PolarizedReflectanceStaysWithinTheIntensityBesideASteepIntensity) {
  // The aerosol path of that deck: the intensity falls 40000-fold from 0.55
  // to 0.59 um, while Q and U, below 0.001 at 0.59 um, go linearly. Each on
  // its own law, the polarized reflectance came out above the intensity (a
  // degree of polarization of 260 % at 0.555 um); there the degrees of
  // polarization are interpolated, between those of the ends (75 % and 52 %).
  PowerLawDisc p;
  DoviDisc& d = p.disc;
  d.rho_atm(3, 8) = 0.0178744f;
  d.rho_atm(3, 9) = 4.31535e-07f;
  d.rho_atm_q(3, 8) = 0.006f;
  d.rho_atm_u(3, 8) = 0.012f;
  d.rho_atm_q(3, 9) = 1e-7f;
  d.rho_atm_u(3, 9) = 2e-7f;
  const double dop_55 = std::hypot(0.006, 0.012) / 0.0178744;
  const double dop_59 = std::hypot(1e-7, 2e-7) / 4.31535e-07;
  for (float wl : {0.555f, 0.56f, 0.58f}) {
    const InterpResult r = p.at(wl);
    const double dop = std::hypot(r.q_aer, r.u_aer) / r.rho_aer;
    EXPECT_LE(dop, dop_55 + 1e-5) << wl;
    EXPECT_GE(dop, dop_59 - 1e-5) << wl;
    EXPECT_NEAR(r.u_aer / r.q_aer, 2.0, 1e-4) << wl;  // the direction of both ends
  }
  // Close to 0.55 um the two laws still agree: each keeps its own.
  const InterpResult near = p.at(0.551f);
  EXPECT_LE(std::hypot(near.q_aer, near.u_aer), near.rho_aer);
  EXPECT_FLOAT_EQ(near.q_aer, 0.006f + (1e-7f - 0.006f) * 0.025f);
  // Where the laws agree the components keep their own interpolation.
  const PowerLawDisc plain;
  EXPECT_NEAR(plain.at(0.57f).q_mix / PowerLawDisc::law(-0.02f, 1.5f, 0.57f), 1.0, 2e-5);
}

TEST(Interp, MixedTransmittanceFollowsItsRatioToTheMolecularOne) {
  // A constant mixed-to-molecular ratio carries over exactly, even where the
  // totals themselves bend.
  PowerLawDisc p;
  for (int l = 1; l <= 20; ++l) {
    p.disc.tdir_down(1, l) = 0.5f + 0.02f * l;
    p.disc.tdif_down(1, l) = 0.1f;
    p.disc.tdir_down(2, l) = 0.8f * p.disc.tdir_down(1, l);
    p.disc.tdif_down(2, l) = 0.8f * p.disc.tdif_down(1, l);
  }
  const InterpResult r = p.at(0.7f);
  EXPECT_NEAR(r.t_down / r.t_down_ray, 0.8, 1e-6);
}

TEST(Interp, TotalTransmittanceIsNeverBelowItsDirectPart) {
  // A nearly black aerosol (diffuse parts 1e-4 of the direct ones at the
  // discrete wavelengths, like soot at 2.25 and 3.75 um): the power law of the
  // totals fell 0.1 % below the direct part exp(-depth / mu) of the
  // interpolated depth between them, giving a negative diffuse irradiance.
  PowerLawDisc p;
  const float mu_s = 0.8f, mu_v = 0.9f;
  for (int l = 1; l <= 20; ++l) {
    const float tau_aer = p.aer->aer_ext(l) * 0.2f, tau_aer_p = p.aer->aer_ext(l) * 0.1f;
    const float depth_down[3] = {p.disc.ray_od(l), p.disc.ray_od(l) + tau_aer, tau_aer};
    const float depth_up[3] = {p.disc.ray_od_plane(l), p.disc.ray_od_plane(l) + tau_aer_p,
                               tau_aer_p};
    for (int c = 1; c <= 3; ++c) {
      p.disc.tdir_down(c, l) = std::exp(-depth_down[c - 1] / mu_s);
      p.disc.tdif_down(c, l) = 1e-4f * p.disc.tdir_down(c, l);
      p.disc.tdir_up(c, l) = std::exp(-depth_up[c - 1] / mu_v);
      p.disc.tdif_up(c, l) = 1e-4f * p.disc.tdir_up(c, l);
    }
  }
  for (float wl : {0.3f, 0.5f, 0.9f, 1.4f, 2.0f, 2.5f, 3.0f, 3.5f, 3.9f}) {
    const InterpResult r =
        interp(1, 4, wl, 0.2f, 0.1f, -0.5f, mu_s, mu_v, 1, p.disc, *p.aer, p.del);
    SCOPED_TRACE(wl);
    const float tau_p = r.tau_ray_p + r.tau_aer_p;
    EXPECT_GE(r.t_down, std::exp(-(r.tau_ray + r.tau_aer) / mu_s));
    EXPECT_GE(r.t_down_ray, std::exp(-r.tau_ray / mu_s));
    EXPECT_GE(r.t_down_aer, std::exp(-r.tau_aer / mu_s));
    EXPECT_GE(r.t_up, std::exp(-tau_p / mu_v));
    EXPECT_GE(r.t_up_ray, std::exp(-r.tau_ray_p / mu_v));
    EXPECT_GE(r.t_up_aer, std::exp(-r.tau_aer_p / mu_v));
    // Between the discrete wavelengths the diffuse part stays of the size it
    // has there (beyond them the power laws extrapolate).
    if (wl > 0.35f && wl < 3.75f) {
      EXPECT_LT(r.t_down - std::exp(-(r.tau_ray + r.tau_aer) / mu_s), 2e-4f);
    }
    EXPECT_LE(r.t_down, 1.0f);
  }
  // Where the power law of the totals is sound it is kept (default tables:
  // diffuse parts of several per cent).
  const PowerLawDisc q;
  const InterpResult r = q.at(2.5f);
  const float t1 = q.disc.tdir_down(3, 19) + q.disc.tdif_down(3, 19);
  const float t2 = q.disc.tdir_down(3, 20) + q.disc.tdif_down(3, 20);
  EXPECT_EQ(r.t_down_aer, WlBracket(q.disc.wl_disc, 2.5f).power(t1, t2));
}

TEST(Interp, GroundLevelSensorHasNoPathTerms) {
  const PowerLawDisc p;
  const InterpResult r = p.at(0.6f, 1, 0);
  for (float v : {r.rho_mix, r.rho_ray, r.rho_aer, r.q_mix, r.q_ray, r.q_aer, r.u_mix, r.u_ray,
                  r.u_aer, r.tau_ray_p}) {
    EXPECT_EQ(v, 0.0f);
  }
  EXPECT_GT(r.tau_ray, 0.0f);
  EXPECT_GT(r.tau_aer_p, 0.0f);  // the aerosol depth below the sensor is the deck's
}

TEST(Interp, WithoutAerosolTheAerosolTermsAreEmpty) {
  const PowerLawDisc p;
  const InterpResult r = p.at(0.6f, 0);
  EXPECT_EQ(r.t_down_aer, 1.0f);
  EXPECT_EQ(r.t_up_aer, 1.0f);
  for (float v : {r.s_alb_aer, r.tau_aer, r.tau_aer_p, r.tau_sca, r.rho_aer, r.q_aer, r.u_aer,
                  r.ph_aer, r.qph_aer, r.uph_aer}) {
    EXPECT_EQ(v, 0.0f);
  }
  EXPECT_GT(r.rho_ray, 0.0f);
}

TEST(Interp, MolecularPhaseMatrixWithDepolarization) {
  // Normalised (half its integral over the cosine is 1); at 90 degrees the
  // degree of polarization is (1 - depol) / (1 + depol); no U in the
  // scattering plane at 90 degrees.
  const PowerLawDisc p;
  const float d = p.del.depol;
  double half_integral = 0.0;
  const int n = 2000;
  for (int i = 0; i < n; ++i) {
    const float c = -1.0f + (i + 0.5f) * 2.0f / n;
    const InterpResult r = interp(0, 4, 0.55f, 0, 0, c, 1e-5f, 1e-5f, 1, p.disc, *p.aer, p.del);
    half_integral += 0.5 * r.ph_ray * 2.0 / n;
  }
  EXPECT_NEAR(half_integral, 1.0, 1e-5);
  const InterpResult r90 = interp(0, 4, 0.55f, 0, 0, 0.0f, 1e-5f, 1e-5f, 1, p.disc, *p.aer, p.del);
  EXPECT_NEAR(-r90.qph_ray / r90.ph_ray, (1 - d) / (1 + d), 1e-6);
  EXPECT_EQ(r90.uph_ray, 0.0f);
  const InterpResult r0 = interp(0, 4, 0.55f, 0, 0, 1.0f, 1e-5f, 1e-5f, 1, p.disc, *p.aer, p.del);
  EXPECT_FLOAT_EQ(r0.ph_ray, 3.0f / (2.0f + d));
  EXPECT_EQ(r0.qph_ray, 0.0f);
}

// specinterp with the continental aerosol of the run.
class Specinterp : public ::testing::Test {
 protected:
  void SetUp() override { aerosol.run(1, test::fractions(0.70f, 0.29f, 0.0f, 0.01f), -0.3f); }
  test::AerosolRecords aerosol;
  std::unique_ptr<DoviPolar> polar = std::make_unique<DoviPolar>();
  const WlArray wl = test::discrete_wavelengths();
};

TEST_F(Specinterp, DiscreteWavelengthGivesTheTabulatedAerosol) {
  polar->coef_gamma.fill(7.0f);
  const SpecInterpResult r =
      specinterp(wl(10), 0.3f, 0.1f, 1, wl, *aerosol.aer, *aerosol.phase, aerosol.num_quad, *polar);
  const DoviAer& a = *aerosol.aer;
  EXPECT_FLOAT_EQ(r.tau_aer_eq, a.aer_ext(10) * 0.3f);
  EXPECT_FLOAT_EQ(r.tau_aer_eq_plane, a.aer_ext(10) * 0.1f);
  EXPECT_FLOAT_EQ(r.ssa_aer_eq, a.aer_ssa(10));
  EXPECT_EQ(r.ssa_aer_eq_plane, r.ssa_aer_eq);
  for (int k = 1; k <= aerosol.num_quad.n_quad; ++k) {
    EXPECT_FLOAT_EQ(polar->quad_phase_i(k), aerosol.phase->phase_i(10, k)) << k;
    EXPECT_FLOAT_EQ(polar->quad_phase_q(k), aerosol.phase->phase_q(10, k)) << k;
  }
  // The scalar expansion, not renormalised: the phase function's half
  // integral on the 80 Gauss angles, within 1 % of 1; no polarized sets.
  EXPECT_NEAR(polar->coef_beta(0), 1.0f, 0.01);
  EXPECT_GT(polar->coef_beta(1), 0.0f);
  EXPECT_EQ(polar->coef_gamma(2), 0.0f);
  EXPECT_EQ(polar->coef_alpha(2), 0.0f);
}

TEST_F(Specinterp, BetweenDiscreteWavelengthsAndWithoutAerosolAmount) {
  const DoviAer& a = *aerosol.aer;
  const SpecInterpResult r =
      specinterp(0.6f, 0.3f, 0.3f, 0, wl, a, *aerosol.phase, aerosol.num_quad, *polar);
  EXPECT_GT(r.tau_aer_eq, a.aer_ext(10) * 0.3f);
  EXPECT_LT(r.tau_aer_eq, a.aer_ext(9) * 0.3f);
  EXPECT_EQ(r.tau_aer_eq_plane, r.tau_aer_eq);
  // An aerosol model given no optical depth keeps the particles' albedo.
  const SpecInterpResult none =
      specinterp(0.6f, 0.0f, 0.0f, 0, wl, a, *aerosol.phase, aerosol.num_quad, *polar);
  EXPECT_EQ(none.tau_aer_eq, 0.0f);
  EXPECT_NEAR(none.ssa_aer_eq, r.ssa_aer_eq, 1e-6);
}

}  // namespace
}  // namespace dov

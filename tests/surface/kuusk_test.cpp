/*
 * Checks a canopy reflectance model from its inner routines outwards: quadrature rules, leaf angle
 * functions, leaf surface reflection, the full akbrdf call, the model object built by
 * make_kuusk_model, and the parameter check. Routines pass data to each other through a
 * KuuskState, whose numbered slots (ggg for geometry, aaa for results) serve as both arguments and
 * return values. A test that calls an inner routine directly must therefore first fill the slots
 * that routine reads, by hand or by running an outer routine. Expected values come mostly from
 * independent sums, closed forms or a second route through the same model, and the equality checks
 * rely on both routes doing identical arithmetic.
 */
#include "surface/kuusk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <tuple>
#include <vector>

#include "util/gauss.h"
#include "spectra/ffu.h"
#include "surface/model_products.h"
#include "tests/surface/brdf_test_support.h"
#include "util/print_error.h"

namespace dov {
namespace {

constexpr double deg = 0.017453292519943295;

// Baseline green canopy. Only LAI, eps and the leaf angle thm (in degrees) are arguments; tests
// that need another field changed edit the returned copy.
BrdfParams canopy(float lai = 3.0f, float eps = 0.9f, float thm = 45.0f) {
  BrdfParams p;
  p.kuusk_lai = lai, p.eps = eps, p.thm = thm, p.sl = 0.2f;
  p.cab = 30.0f, p.cw = 0.015f, p.leaf_n = 1.5f, p.cn = 1.0f, p.rsl1 = 0.2f;
  return p;
}

// The observation call of akbrdf at `wavelength` um, zenith angles in degrees.
float obs(KuuskState& s, const BrdfParams& p, float wavelength, double sun, double view, float phi,
          Report* report = nullptr) {
  // The smallest direction grid: slot -1 holds the relative azimuth in radians, slot 0 the cosine
  // of the sun zenith and slot 1 that of the view zenith. The answer for that pair is table(1, 1),
  // and az gets no values because no grid directions are asked for.
  BrdfDirGrid dir(-1, 1);
  dir(-1) = phi;
  dir(0) = static_cast<float>(std::cos(sun * deg));
  dir(1) = static_cast<float>(std::cos(view * deg));
  BrdfAzGrid az(1, 1);
  BrdfTable table(-1, 1, 1, 1);
  akbrdf(s, p.eps, p.thm, p.kuusk_lai, p.sl, p.rsl1, wavelength, p.cn, p.cab, p.cw, p.leaf_n, dir,
         az, table, report);
  return table(1, 1);
}

// The same with the cosines themselves.
float obs_cos(KuuskState& s, const BrdfParams& p, float wavelength, float mu_s, float mu_v,
              float phi) {
  // Takes float cosines as they are, without the trip through degrees, so that results can be
  // compared for exact equality with a run given the same mu_s and mu_v.
  BrdfDirGrid dir(-1, 1);
  dir(-1) = phi;
  dir(0) = mu_s;
  dir(1) = mu_v;
  BrdfAzGrid az(1, 1);
  BrdfTable table(-1, 1, 1, 1);
  akbrdf(s, p.eps, p.thm, p.kuusk_lai, p.sl, p.rsl1, wavelength, p.cn, p.cab, p.cw, p.leaf_n, dir,
         az, table, nullptr);
  return table(1, 1);
}

// The ordered geometry biz hands to gmd92, for zenith angles a <= b and
// azimuth phi (radians).
void set_ordered_geometry(KuuskState& s, double a, double b, double phi) {
  // Both a and b must be above 0, since slots 25 and 26 are cotangents and divide by the sines.
  // Slot 29 is the cosine of the angle between the two directions: for a = 10, b = 40 and phi = 70
  // degrees it is 0.7544 + 0.1116 * 0.3420 = 0.7926, an angle of about 37.6 degrees in slot 33.
  auto& g = s.ggg;
  g(11) = phi, g(12) = std::sin(phi), g(13) = std::cos(phi);
  g(15) = std::sin(a), g(16) = std::cos(a), g(17) = std::sin(b), g(18) = std::cos(b);
  g(19) = a, g(20) = b;
  g(21) = g(18) * g(15), g(22) = g(16) * g(17);
  g(23) = g(13) * g(21) + g(22), g(24) = g(21) * g(12);
  g(25) = g(16) / g(15), g(26) = g(18) / g(17);
  g(29) = g(16) * g(18) + g(15) * g(17) * g(13);
  g(33) = std::acos(g(29)), g(34) = std::sin(g(33)), g(35) = M_PI - g(33);
}

// Stores what a full model run would derive from eps and thm. The state holds thm in radians with
// its sine and cosine, and ggg(14) holds its complement, so these must change together: thm = 30
// degrees gives ggg(14) = 60 degrees in radians.
void set_leaf_angles(KuuskState& s, double eps, double thm_deg) {
  s.ladak.eps = eps;
  s.ladak.thm = thm_deg * deg;
  s.ladak.sin_thm = std::sin(s.ladak.thm);
  s.ladak.cos_thm = std::cos(s.ladak.thm);
  s.ggg(14) = M_PI / 2 - s.ladak.thm;
}

TEST(Dakg, HoldsTheGaussLegendreRules) {
  for (int nq : {2, 4, 6, 8, 10, 12, 14, 16, 20, 48}) {
    const GaussRule rule = dakg(nq, nullptr);
    OffsetArray<float, 1, 48> x, w;
    gauss(-1.0f, 1.0f, x, w, nq);
    double sum = 0.0, moment = 0.0;
    for (int i = 1; i <= nq; ++i) {
      // The project's 32-bit rule is these values rounded.
      EXPECT_NEAR(static_cast<float>(rule.nodes(i)), x(i), 1.2e-7f) << nq << " " << i;
      EXPECT_NEAR(static_cast<float>(rule.weights(i)), w(i), 1.2e-7f * w(i)) << nq << " " << i;
      if (i > 1) {
        EXPECT_LT(rule.nodes(i - 1), rule.nodes(i)) << nq;
      }
      // Exact equality is intended: the nodes must be mirror images to the last bit, not merely
      // within rounding.
      EXPECT_EQ(rule.nodes(i), -rule.nodes(nq + 1 - i)) << nq;
      sum += rule.weights(i);
      // The power 2 nq - 2 is the highest even one the rule integrates exactly; an odd power would
      // cancel by symmetry and prove nothing. For nq = 4 this is x^6, whose integral over -1 to 1
      // is 2/7.
      moment += rule.weights(i) * std::pow(rule.nodes(i), 2 * nq - 2);
    }
    EXPECT_NEAR(sum, 2.0, 1e-15) << nq;
    // Exact for polynomials of degree 2 nq - 1.
    EXPECT_NEAR(moment, 2.0 / (2 * nq - 1), 1e-15) << nq;
  }
}

TEST(Dakg, RefusesOtherRuleSizes) {
  // 18 lies between the accepted sizes 16 and 20, so being even and within range is not enough.
  for (int nq : {0, 3, 18, 24}) {
    std::ostringstream text;
    Report report(text);
    EXPECT_THROW(dakg(nq, &report), ModelStop) << nq;
    EXPECT_EQ(text.str(), " ***   dakg - inacceptable nq\n") << nq;
  }
}

TEST(Kuusk, MapsWavelengthsToTheGridAndStopsOutsideIt) {
  struct Case {
    float wavelength;
    int l;
  };
  // The nearest grid row is chosen. Rows 1 to 100 are 4 nm apart from 404 nm, rows 101 to 200 are
  // 17 nm apart from 817 nm. The switch from row 1 to 2 is thus at 406 nm, from 100 to 101 at
  // 808.5 nm, and from 199 to 200 at 2491.5 nm; the cases sit just beside these points.
  const std::vector<Case> cases = {
      {0.404f, 1},
      {0.4059f, 1},
      {0.4061f, 2},
      {0.8f, 100},
      {0.8084f, 100},
      {0.8087f, 101},
      {0.817f, 101},
      {2.49f, 199},
      {2.492f, 200},
      {2.5f, 200},
      // The last 2.5 nm step of the spectral grid that the model accepts.
      {wavelength_of_step(901), 200},
  };
  const BrdfParams p = canopy();
  for (const Case& c : cases) {
    // A fresh state for each case, so that the row number read from flags(1) cannot be left over
    // from the previous one.
    KuuskState s;
    obs(s, p, c.wavelength, 30.0, 20.0, 0.5f);
    EXPECT_EQ(s.count.flags(1), c.l) << c.wavelength;
  }
  for (float outside : {0.4039f, wavelength_of_step(62), wavelength_of_step(902), 2.5001f}) {
    std::ostringstream text;
    Report report(text);
    KuuskState s;
    EXPECT_THROW(obs(s, p, outside, 30.0, 20.0, 0.5f, &report), ModelStop) << outside;
    EXPECT_EQ(text.str(), " AKBRDF: wavelength out of range\n") << outside;
    // Without a report the message is dropped, but the stop must still happen.
    EXPECT_THROW(obs(s, p, outside, 30.0, 20.0, 0.5f), ModelStop) << outside;
  }
}

TEST(Kuusk, ABareCanopyReflectsLikeItsSoil) {
  // At LAI <= 1e-5 the single-scattering part is the soil's bidirectional term.
  KuuskState s;
  const BrdfParams bare = canopy(1e-5f);
  // The setup has to come first: it prepares the soil and canopy data for 0.67 um that biz and
  // soil read below.
  akbrdf_setup(s, bare.eps, bare.thm, bare.kuusk_lai, bare.sl, bare.rsl1, 0.67f, bare.cn, bare.cab,
               bare.cw, bare.leaf_n, nullptr);
  s.ggg(5) = 0.4, s.ggg(8) = 0.7, s.ggg(11) = 1.0, s.ggg(13) = std::cos(1.0);
  biz(s);
  // Repeats the soil term for the angles given to biz. The result lands in soildata, while aaa(7)
  // still holds what biz produced.
  soil(s.soildata, 0.4, 0.7, std::cos(1.0));
  EXPECT_EQ(s.aaa(7), s.soildata.bidirectional);

  // Just above that limit the whole model returns the soil.
  const BrdfParams sparse = canopy(2e-5f);
  for (const auto& [sun, view, phi] : std::vector<std::tuple<double, double, float>>{
           {30.0, 10.0, 0.0f}, {60.0, 45.0, 2.0f}, {10.0, 70.0, 3.0f}}) {
    const float r = obs(s, sparse, 0.67f, sun, view, phi);
    // After obs the state still holds the angles of that evaluation, so the soil is computed for
    // exactly the same geometry, including the rounding of the float cosines.
    soil(s.soildata, s.ggg(5), s.ggg(8), s.ggg(13));
    EXPECT_NEAR(r, s.soildata.bidirectional, 1e-4 * s.soildata.bidirectional) << sun << " " << view;
  }
}

TEST(Kuusk, HotSpotPeaksInTheBackscatterDirection) {
  const BrdfParams p = canopy();
  KuuskState s;
  const double sun = 35.0;
  for (float wl : {0.67f, 0.86f}) {
    const float peak = obs(s, p, wl, sun, sun, 0.0f);
    // Views on both sides of the sun at 35 degrees, as close as 1 degree, so a peak that is
    // shifted slightly would be noticed.
    for (double view : {25.0, 31.0, 34.0, 36.0, 39.0, 45.0})
      EXPECT_LT(obs(s, p, wl, sun, view, 0.0f), peak) << wl << " " << view;
    for (float phi : {0.1f, 0.5f, 3.1f})
      EXPECT_LT(obs(s, p, wl, sun, sun, phi), peak) << wl << " " << phi;
  }
  // In the red, where leaves transmit little, backscatter is far brighter
  // than forward scatter.
  EXPECT_GT(obs(s, p, 0.67f, sun, sun, 0.0f), 2.0f * obs(s, p, 0.67f, sun, sun, 3.1415927f));
}

TEST(Kuusk, FillsTheGridContractAndGivesAlbedosInTheUnitInterval) {
  const testing::StartupGrids& grids = testing::startup_grids();
  for (const BrdfParams& p : {canopy(), canopy(0.5f, 0.0f, 0.0f), canopy(8.0f, 0.95f, 80.0f)}) {
    const auto model = make_kuusk_model(p, nullptr);
    EXPECT_TRUE(model->spectral());
    for (float wl : {0.45f, 0.67f, 0.86f, 1.65f, 2.2f}) {
      BrdfDirGrid dir(-25, 25);
      // The copy must precede the next line, which overwrites slot 0 with the sun cosine. Slots
      // -25 and 25 carry the azimuth and view cosine, the same three values as in the
      // one-direction grid further down.
      for (int j = -24; j <= 24; ++j) dir(j) = grids.dir_grid(j);
      dir(-25) = 0.8f, dir(0) = 0.7f, dir(25) = 0.9f;
      BrdfAzGrid az(1, 49);
      for (int k = 1; k <= 49; ++k) az(k) = grids.az_grid(k);
      BrdfTable table(-25, 25, 1, 49);
      model->brdf(wl, dir, az, table);
      const float albedo = model->albedo(wl);
      EXPECT_GT(albedo, 0.0f) << wl;
      EXPECT_LT(albedo, 1.0f) << wl;
      BrdfDirGrid one(-1, 1);
      one(-1) = 0.8f, one(0) = 0.7f, one(1) = 0.9f;
      BrdfAzGrid none(1, 1);
      BrdfTable value(-1, 1, 1, 1);
      model->brdf(wl, one, none, value);
      for (int k = 1; k <= 49; ++k) {
        // The observed direction has its own azimuth, so its row repeats one value across the 49
        // azimuth columns, and that value must not depend on the size of the grid.
        EXPECT_EQ(table(25, k), value(1, 1)) << wl << " " << k;
        for (int j = 1; j <= 24; ++j) EXPECT_GE(table(j, k), 0.0f) << wl << " " << j << " " << k;
      }
    }
  }
}

TEST(Kuusk, AlbedoIsThatOfTheLastEvaluation) {
  const BrdfParams p = canopy();
  const auto evaluate = [&](BrdfModel& model, float wl) {
    BrdfDirGrid one(-1, 1);
    one(-1) = 0.8f, one(0) = 0.7f, one(1) = 0.9f;
    BrdfAzGrid none(1, 1);
    BrdfTable value(-1, 1, 1, 1);
    model.brdf(wl, one, none, value);
  };
  const auto red = make_kuusk_model(p, nullptr);
  const auto infrared = make_kuusk_model(p, nullptr);
  evaluate(*red, 0.67f);
  evaluate(*infrared, 0.86f);
  // A green canopy: dark in the red, bright in the near infrared.
  const float red_albedo = red->albedo(0.67f);
  EXPECT_LT(red_albedo, 0.5f * infrared->albedo(0.86f));
  // The wavelength of the last brdf call decides, not the argument.
  evaluate(*infrared, 0.67f);
  // Exact equality also shows that the earlier evaluation at 0.86 um leaves no trace in the
  // model's state.
  EXPECT_EQ(infrared->albedo(0.86f), red_albedo);
}

TEST(Kuusk, ObservationFollowsEveryStepOfTheBand) {
  const testing::StartupGrids& grids = testing::startup_grids();
  BrdfInputs in;
  in.brdf_model = 9;
  in.mu_s = 0.8f, in.mu_v = 0.9f, in.rel_azimuth = 0.5f;
  in.first_step = 181, in.last_step = 261;  // 0.70 to 0.90 um, over the red edge
  in.wl_eq = wavelength_of_step(241);       // 0.85 um
  const auto model = make_kuusk_model(canopy(), nullptr);
  const BrdfProducts out = model_brdf_products(*model, in, grids.dir_grid, grids.az_grid);
  KuuskState s;
  // Samples 11 steps, 181 to 261 by 8. One state serves them all, so moving to a new wavelength
  // must refresh whatever depends on it.
  for (int l = in.first_step; l <= in.last_step; l += 8) {
    EXPECT_EQ(out.brdf_obs_spectrum(l),
              obs_cos(s, canopy(), wavelength_of_step(l), in.mu_s, in.mu_v, in.rel_azimuth))
        << l;
  }
  EXPECT_GT(out.brdf_obs_spectrum(in.last_step), 3.0f * out.brdf_obs_spectrum(in.first_step));
  // wl_eq is step 241, since 0.25 + 240 * 0.0025 = 0.85 um. The observed direction in the grid
  // table at wl_eq must equal the spectrum at that step.
  EXPECT_EQ(out.brdf_sun_grid(half_count, 1), out.brdf_obs_spectrum(241));

  // A band that begins below 404 nm stops the run at its first step.
  in.first_step = 62, in.last_step = 80;
  std::ostringstream text;
  Report report(text);
  const auto stopping = make_kuusk_model(canopy(), &report);
  EXPECT_THROW(model_brdf_products(*stopping, in, grids.dir_grid, grids.az_grid), ModelStop);
  EXPECT_EQ(text.str(), " AKBRDF: wavelength out of range\n");
}

TEST(Kuusk, DirectionalHemisphericalReflectanceIsContinuousAtTheZenith) {
  // Illumination within 0.005 rad of the zenith takes the azimuth-free branch.
  KuuskState s;
  const BrdfParams p = canopy();
  // A complete evaluation supplies the leaf, soil and canopy data at 0.86 um that akalbe and akd
  // work from.
  obs(s, p, 0.86f, 30.0, 20.0, 0.5f);
  akalbe(s);  // fills the node tables
  const auto dhr = [&](double theta) {
    // akd takes the illumination from slots 5 to 7 as angle, sine and cosine, which must agree,
    // and leaves the reflectance in aaa(9).
    s.ggg(5) = theta, s.ggg(6) = std::sin(theta), s.ggg(7) = std::cos(theta);
    akd(s);
    return s.aaa(9);
  };
  const double zenith = dhr(0.0);
  EXPECT_GT(zenith, 0.0);
  EXPECT_LT(zenith, 1.0);
  EXPECT_NEAR(dhr(0.0051), zenith, 2e-4 * zenith);
  // Up to 0.005 rad the sum runs along the azimuth of the illumination,
  // through the hot spot: slightly brighter than the azimuthal mean.
  EXPECT_NEAR(dhr(0.005), zenith, 3e-3 * zenith);
}

TEST(KuuskLeafAngles, DensityIsNormalized) {
  for (double eps : {0.05, 0.5, 0.9, 0.99}) {
    for (double thm : {10.0, 45.0, 75.0}) {
      KuuskState s;
      set_leaf_angles(s, eps, thm);
      const int m = 20000;
      double sum = 0.0;
      for (int i = 0; i < m; ++i) {
        // Midpoint rule over 0 to 90 degrees. The many cells are needed because the density
        // becomes sharply peaked as eps nears 1.
        const double theta = (i + 0.5) * (M_PI / 2) / m;
        sum += glak(s, theta) * std::sin(theta);
      }
      EXPECT_NEAR(sum * (M_PI / 2) / m, 1.0, 1e-6) << eps << " " << thm;
    }
  }
}

TEST(KuuskLeafAngles, ProjectionAveragesToOneHalf) {
  // Any leaf angle distribution projects on average half its area.
  for (double thm : {0.0, 20.0, 45.0, 70.0, 90.0}) {
    KuuskState s;
    set_leaf_angles(s, 0.9, thm);
    const int m = 20000;
    double sum = 0.0;
    for (int i = 0; i < m; ++i) {
      const double theta = (i + 0.5) * (M_PI / 2) / m;
      sum += leaf_projection(s, theta) * std::sin(theta);
    }
    EXPECT_NEAR(sum * (M_PI / 2) / m, 0.5, 1e-6) << thm;
  }
}

// (n . a)(n . b) for the leaf normal n at azimuth psi and inclination thm,
// a at zenith thmin and azimuth phi, b at zenith thmax and azimuth 0.
double normal_product(const KuuskState& s, double psi) {
  // Needs set_leaf_angles and set_ordered_geometry to have run on the same state. Each factor is
  // positive when its direction sees the upper face, so the product is negative when the two
  // directions see opposite faces.
  const double st = s.ladak.sin_thm, ct = s.ladak.cos_thm;
  const auto& g = s.ggg;
  const double na = st * std::cos(psi - g(11)) * g(15) + ct * g(16);
  const double nb = st * std::cos(psi) * g(17) + ct * g(18);
  return na * nb;
}

TEST(KuuskLeafAngles, AzimuthIntegralsSplitThePositiveAndNegativeParts) {
  // A direction sees lower faces at some azimuth only if thm plus its zenith angle exceeds 90
  // degrees. Case 1 gives 40 and 70, so neither does; case 2 gives 70 and 120, so one does; the
  // rest exceed 90 for both. In the last case the directions coincide, the product is a square,
  // and the negative part vanishes.
  struct Case {
    double thm, a, b, phi;  // degrees
  };
  // Both directions see only upper faces; only one sees lower faces; both do.
  const std::vector<Case> cases = {{30.0, 10.0, 40.0, 70.0},
                                   {50.0, 20.0, 70.0, 150.0},
                                   {70.0, 40.0, 60.0, 30.0},
                                   {80.0, 75.0, 85.0, 170.0},
                                   {60.0, 50.0, 50.0, 0.0}};
  for (const Case& c : cases) {
    KuuskState s;
    set_leaf_angles(s, 0.9, c.thm);
    set_ordered_geometry(s, c.a * deg, c.b * deg, c.phi * deg);
    const LeafAzimuthIntegrals in = leaf_azimuth_integrals(s);
    // The split summand has a kink wherever the product changes sign, so a fine grid is used to
    // stay within 1e-6.
    const int m = 200000;
    double sp = 0.0, sm = 0.0;
    for (int i = 0; i < m; ++i) {
      const double v = normal_product(s, (i + 0.5) * 2 * M_PI / m);
      (v > 0 ? sp : sm) += std::fabs(v);
    }
    EXPECT_NEAR(in.sp, sp * 2 * M_PI / m, 1e-6) << c.thm << " " << c.a << " " << c.b;
    EXPECT_NEAR(in.sm, sm * 2 * M_PI / m, 1e-6) << c.thm << " " << c.a << " " << c.b;
  }
}

TEST(KuuskLeafAngles, SphericalPhaseTermsBelowEccentricity04) {
  // For leaves spread over the sphere, Gamma_r and Gamma_t are the upper and
  // lower parts of (n . a)(n . b) over all normals, divided by 4 pi.
  for (double g_deg : {0.0, 60.0, 120.0, 170.0}) {
    KuuskState s;
    // An eps below 0.4 selects the spherical branch of gmd92. Only the slots for the angle between
    // the directions are filled, and no leaf inclination is set.
    s.ladak.eps = 0.3;
    const double g = g_deg * deg;
    s.ggg(29) = std::cos(g), s.ggg(33) = g, s.ggg(34) = std::sin(g), s.ggg(35) = M_PI - g;
    gmd92(s);
    const int m = 800;
    double up = 0.0, down = 0.0;
    for (int i = 0; i < m; ++i) {
      const double theta = (i + 0.5) * M_PI / m;
      for (int j = 0; j < 2 * m; ++j) {
        const double psi = (j + 0.5) * M_PI / m;
        const double nx = std::sin(theta) * std::cos(psi);
        const double nz = std::cos(theta);
        // One direction is the z axis, the other lies in the x-z plane at angle g from it. At g =
        // 0 the product is nz squared, so the upper part is its mean over the sphere, 1/3, and the
        // lower part is 0.
        const double v = nz * (nz * std::cos(g) + nx * std::sin(g));
        (v > 0 ? up : down) += std::fabs(v) * std::sin(theta);
      }
    }
    const double cell = (M_PI / m) * (M_PI / m) / (4 * M_PI);
    EXPECT_NEAR(s.ggg(1), up * cell, 1e-5) << g_deg;
    EXPECT_NEAR(s.ggg(2), down * cell, 1e-5) << g_deg;
    EXPECT_EQ(s.ggg(3), 0.5);
    EXPECT_EQ(s.ggg(4), 0.5);
  }
}

TEST(KuuskLeafSurface, FresnelReflectance) {
  KuuskState s;
  for (double n : {1.2736, 1.5123}) {
    s.cfresn(1) = n;
    // Slot 32 is the cosine of the incidence angle. Normal incidence is checked separately because
    // the Snell form below would be 0/0 there. For n = 1.2736 the value is (0.2736 / 2.2736)^2 =
    // 0.0145.
    s.ggg(32) = 1.0;
    EXPECT_NEAR(gmf(s), (n - 1) * (n - 1) / ((n + 1) * (n + 1)), 1e-15);
    // Incidence at g/2 = 60 degrees, from Snell's law.
    const double i = 60.0 * deg, t = std::asin(std::sin(i) / n);
    const double rs = std::sin(i - t) / std::sin(i + t), rp = std::tan(i - t) / std::tan(i + t);
    s.ggg(32) = std::cos(i);
    EXPECT_NEAR(gmf(s), (rs * rs + rp * rp) / 2.0, 1e-14) << n;
  }
}

TEST(KuuskParameters, AcceptsUsableCanopies) {
  // Includes the limits eps = 0, thm = 0 and thm = 90, and an LAI just above the refused 1e-5. The
  // optional is dereferenced only when the expectation fails, which is when it holds a message.
  for (const BrdfParams& p :
       {canopy(), canopy(0.5f, 0.0f, 0.0f), canopy(8.0f, 0.99f, 90.0f), canopy(2e-5f, 0.4f, 60.0f)})
    EXPECT_FALSE(kuusk_parameter_error(p).has_value()) << *kuusk_parameter_error(p);
}

TEST(KuuskParameters, RefusesThoseWithUndefinedOrWrongResults) {
  struct Case {
    const char* name;
    BrdfParams p;
  };
  std::vector<Case> cases;
  // Starts from the accepted baseline, so the refusal can only come from the fields changed. The
  // name is the label that the message must show before " = ".
  const auto with = [&](const char* name, auto change) {
    BrdfParams p = canopy();
    change(p);
    cases.push_back({name, p});
  };
  with("eps", [](BrdfParams& p) { p.eps = 1.0f; });
  with("eps", [](BrdfParams& p) { p.eps = 0.999f, p.thm = 0.0f; });  // negative G
  with("LAI", [](BrdfParams& p) { p.kuusk_lai = 0.0f; });
  // The limit itself is refused; the accepted list above has 2e-5.
  with("LAI", [](BrdfParams& p) { p.kuusk_lai = 1e-5f; });
  with("LAI", [](BrdfParams& p) { p.kuusk_lai = 700.0f; });
  // NaN makes every ordered comparison false, so a check that only looks for values below or above
  // a limit would let it pass.
  with("LAI", [](BrdfParams& p) { p.kuusk_lai = NAN; });
  with("sl", [](BrdfParams& p) { p.sl = 0.0f; });
  with("thm", [](BrdfParams& p) { p.thm = 91.0f; });
  with("cAB", [](BrdfParams& p) { p.cab = -1.0f; });
  with("cAB", [](BrdfParams& p) { p.cab = 300.0f; });
  with("cW", [](BrdfParams& p) { p.cw = 0.0f; });  // no absorption at 2500 nm
  with("cW", [](BrdfParams& p) { p.cw = 0.3f; });
  with("N", [](BrdfParams& p) { p.leaf_n = 0.0f; });
  with("cn", [](BrdfParams& p) { p.cn = 0.78f; });
  with("cn", [](BrdfParams& p) { p.cn = 1.2f; });
  with("rsl1", [](BrdfParams& p) { p.rsl1 = 0.03f; });
  with("rsl1", [](BrdfParams& p) { p.rsl1 = 0.7f; });
  for (const Case& c : cases) {
    const auto refusal = kuusk_parameter_error(c.p);
    ASSERT_TRUE(refusal.has_value()) << c.name;
    EXPECT_NE(refusal->find(std::string(c.name) + " = "), std::string::npos) << *refusal;
  }
  // A band that stays below 2492 nm never meets the absorption-free row.
  BrdfParams dry = canopy();
  dry.cw = 0.0f;
  EXPECT_FALSE(kuusk_parameter_error(dry, 0.4f, 0.9f).has_value());
}

TEST(KuuskParameters, RefusedValuesWouldGiveNaN) {
  KuuskState s;
  EXPECT_TRUE(std::isnan(obs(s, canopy(0.0f), 0.67f, 30.0, 20.0, 0.5f)));
  BrdfParams dry = canopy();
  dry.cw = 0.0f;
  // 2.5 um uses row 200, where the pigment and base absorption coefficients are both 0, so without
  // water the leaf absorbs nothing. The next line reuses the same state at 2.4 um, so a NaN must
  // not carry over into later evaluations.
  EXPECT_TRUE(std::isnan(obs(s, dry, 2.5f, 30.0, 20.0, 0.5f)));
  EXPECT_FALSE(std::isnan(obs(s, dry, 2.4f, 30.0, 20.0, 0.5f)));
}

}  // namespace
}  // namespace dov

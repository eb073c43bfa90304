#include "surface/iaquinta.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "util/gauss.h"
#include "surface/iaquinta_canopy.h"
#include "surface/model_products.h"
#include "tests/surface/brdf_test_support.h"
#include "util/constants.h"
#include "util/print_error.h"

namespace dov {
namespace {

using testing::brdf_at;

constexpr double deg = M_PI / 180.0;

BrdfParams canopy(int ld, float lai, float rl, float tl, float rs, int flag = 0, float hs = 0.0f) {
  BrdfParams p;
  p.leaf_distribution = ld;
  p.lai = lai;
  p.rl = rl;
  p.tl = tl;
  p.rs = rs;
  p.hot_spot_flag = flag;
  p.hot_spot = hs;
  return p;
}

const BrdfParams crop = canopy(1, 3.0f, 0.45f, 0.45f, 0.15f, 1, 0.2f);

float cos_deg(double angle) { return static_cast<float>(std::cos(angle * deg)); }

// Two-way gap probability of a canopy of spherically distributed leaves
// (G = 1/2 in every direction).
double two_way_gap(double lai, float mu_s, float mu_v) {
  return std::exp(-0.5 * lai * (1.0 / mu_s + 1.0 / mu_v));
}

struct Geometry {
  float mu_s, mu_v, phi;
};
const std::vector<Geometry> geometries = {
    {1.0f, 1.0f, 0.0f}, {0.9f, 0.4f, 0.5f},   {0.5f, 0.8f, 2.0f},
    {0.3f, 0.6f, 4.0f}, {0.15f, 0.95f, 6.0f},
};

// ---- input checks -------------------------------------------------------

TEST(IaquintaChecks, OutOfRangeParametersStopWithTheirMessage) {
  struct Case {
    BrdfParams p;
    std::string output;
  };
  const std::vector<Case> cases = {
      {canopy(0, 3, 0.4f, 0.4f, 0.1f), " Leaf angle distribution !\n"},
      {canopy(6, 3, 0.4f, 0.4f, 0.1f), " Leaf angle distribution !\n"},
      {canopy(0, 0, 0.4f, 0.4f, 0.1f), " Leaf angle distribution !\n"},  // the first check wins
      {canopy(1, 0, 0.4f, 0.4f, 0.1f), " Leaf area index < 0. !\n"},
      {canopy(1, -2, 0.4f, 0.4f, 0.1f), " Leaf area index < 0. !\n"},
      {canopy(1, 3, -0.01f, 0.4f, 0.1f), " Leaf reflectance < 0. !\n"},
      {canopy(1, 3, 1.0f, 0.0f, 0.1f), " Leaf reflectance > .99 !\n"},
      {canopy(1, 3, 0.4f, -0.01f, 0.1f), " Leaf transmittance < 0. !\n"},
      {canopy(1, 3, 0.0f, 0.995f, 0.1f), " Leaf transmittance > .99 !\n"},
      {canopy(1, 3, 0.5f, 0.5f, 0.1f), " Single scattering albedo > .99 !\n"},
      {canopy(1, 3, 0.4f, 0.4f, -0.01f), " Soil albedo < 0. !\n"},
      {canopy(1, 3, 0.4f, 0.4f, 1.0f), " Soil albedo > .99 !\n"},
      {canopy(1, 3, 0.4f, 0.4f, 0.1f, 1, -0.1f), " Hot-spot parameter < 0. !\n"},
      {canopy(1, 3, 0.4f, 0.4f, 0.1f, 1, 2.5f), " Hot-spot parameter > 2. !\n"},
      // The hot-spot parameter is checked even without a hot spot.
      {canopy(1, 3, 0.4f, 0.4f, 0.1f, 0, 2.5f), " Hot-spot parameter > 2. !\n"},
      // A warning written before the stop stays.
      {canopy(1, 0.5f, 1.0f, 0.0f, 0.1f), " Leaf area index < 1. !\n Leaf reflectance > .99 !\n"},
  };
  for (const Case& c : cases) {
    for (const bool albedo : {false, true}) {
      std::ostringstream out;
      Report report(out);
      const auto model = make_iaquinta_model(c.p, &report);
      if (albedo) {
        EXPECT_THROW(model->albedo(0.55f), ModelStop) << c.output;
      } else {
        EXPECT_THROW(brdf_at(*model, 0.8f, 0.7f, 1.0f), ModelStop) << c.output;
      }
      EXPECT_EQ(out.str(), c.output);
    }
    // Without a report stream the run still stops.
    const auto silent = make_iaquinta_model(c.p, nullptr);
    EXPECT_THROW(brdf_at(*silent, 0.8f, 0.7f, 1.0f), ModelStop) << c.output;
  }
}

TEST(IaquintaChecks, ValuesAtTheEndsOfTheRangesRunSilently) {
  const std::vector<BrdfParams> cases = {
      canopy(1, 3, 0.4f, 0.4f, 0.1f),
      canopy(5, 3, 0.4f, 0.4f, 0.1f),
      canopy(3, 1, 0.99f, 0.0f, 0.0f),
      canopy(4, 15, 0.0f, 0.99f, 0.99f),
      // 0.5 + 0.49 is 0.99 exactly in 32 bits: not above the limit.
      canopy(2, 3, 0.5f, 0.49f, 0.1f, 1, 0.0f),
      canopy(2, 3, 0.0f, 0.0f, 0.1f, 1, 2.0f),
  };
  for (const BrdfParams& p : cases) {
    std::ostringstream out;
    Report report(out);
    const auto model = make_iaquinta_model(p, &report);
    for (const Geometry& g : geometries) {
      const float r = brdf_at(*model, g.mu_s, g.mu_v, g.phi);
      EXPECT_TRUE(std::isfinite(r) && r >= 0.0f) << p.leaf_distribution << " " << r;
    }
    EXPECT_EQ(out.str(), "");
  }
}

TEST(IaquintaChecks, LeafAreaIndexWarningsAreWrittenAtEveryCall) {
  std::ostringstream out;
  Report report(out);
  const auto sparse = make_iaquinta_model(canopy(1, 0.5f, 0.3f, 0.2f, 0.1f), &report);
  // A run's products: three brdf calls and one albedo call; the 24 calls of
  // the view grid's sky rows by a twin that writes nothing.
  const auto twin = make_iaquinta_model(canopy(1, 0.5f, 0.3f, 0.2f, 0.1f), nullptr);
  const auto& grids = testing::startup_grids();
  BrdfInputs in;
  in.brdf_model = 7;
  in.mu_s = 0.8f, in.mu_v = 0.9f, in.rel_azimuth = 1.0f;
  in.first_step = 100, in.last_step = 110, in.wl_eq = 0.5f;
  model_brdf_products(*sparse, in, grids.dir_grid, grids.az_grid, twin.get());
  const std::string warning = " Leaf area index < 1. !\n";
  EXPECT_EQ(out.str(), warning + warning + warning + warning);

  out.str("");
  const auto dense = make_iaquinta_model(canopy(1, 16.0f, 0.3f, 0.2f, 0.1f), &report);
  const float r = brdf_at(*dense, 0.8f, 0.9f, 1.0f);
  EXPECT_TRUE(std::isfinite(r));
  EXPECT_EQ(out.str(), " Leaf area index > 15. !\n");
}

// ---- the parameter check of the deck reader -----------------------------

TEST(IaquintaParameterError, RefusesExactlyTheLeafAreaIndicesThatGiveNoNumber) {
  BrdfParams p = canopy(3, 1.0f, 0.4f, 0.4f, 0.3f);
  // Bisection over the 32-bit patterns for the smallest accepted index.
  float lo_f = 1e-39f, hi_f = 1e-36f;
  std::uint32_t lo, hi;
  std::memcpy(&lo, &lo_f, 4);
  std::memcpy(&hi, &hi_f, 4);
  const auto refused = [&](std::uint32_t bits) {
    std::memcpy(&p.lai, &bits, 4);
    return iaquinta_parameter_error(p).has_value();
  };
  ASSERT_TRUE(refused(lo));
  ASSERT_FALSE(refused(hi));
  while (hi - lo > 1) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    (refused(mid) ? lo : hi) = mid;
  }
  float accepted, rejected;
  std::memcpy(&accepted, &hi, 4);
  std::memcpy(&rejected, &lo, 4);

  p.lai = accepted;
  const auto thin = make_iaquinta_model(p, nullptr);
  for (const Geometry& g : geometries) {
    EXPECT_NEAR(brdf_at(*thin, g.mu_s, g.mu_v, g.phi), p.rs, 1e-6f);  // bare soil
  }
  EXPECT_NEAR(thin->albedo(0.55f), p.rs, 1e-5f);

  p.lai = rejected;
  const auto too_thin = make_iaquinta_model(p, nullptr);
  EXPECT_TRUE(std::isnan(brdf_at(*too_thin, 0.8f, 0.7f, 1.0f)));
  const auto text = iaquinta_parameter_error(p);
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("leaf area index (LAl)"), std::string::npos) << *text;

  // Ordinary values, and those the model stops on itself, pass.
  for (const float lai : {1e-30f, 0.5f, 3.0f, 15.0f, 1e6f, 0.0f, -1.0f}) {
    p.lai = lai;
    EXPECT_FALSE(iaquinta_parameter_error(p).has_value()) << lai;
  }
}

// ---- leaf angle distributions, G and Gamma ------------------------------

IapiCanopy leaves(int ld, float rl, float tl) { return IapiCanopy({1.0f, rl, tl, 0.0f, 0.0f, ld}); }

TEST(IaquintaCanopy, ProjectionFunctionAveragesToOneHalfOverTheHemisphere) {
  // For any leaf angle distribution the mean of G over the cosines of a
  // hemisphere is 1/2; for spherically (uniformly) distributed leaves G is
  // 1/2 in every direction.
  OffsetArray<float, 1, 48> mu, w;
  gauss(0.0f, 1.0f, mu, w, 48);
  for (int ld = 1; ld <= 5; ++ld) {
    const IapiCanopy c = leaves(ld, 0.4f, 0.4f);
    double mean = 0.0;
    for (int i = 1; i <= 48; ++i) mean += w(i) * c.g_f(std::acos(mu(i)));
    EXPECT_NEAR(mean, 0.5, 1e-5) << ld;
    // Up and down directions see the same projection.
    EXPECT_NEAR(c.g_f(0.4f), c.g_f(pi - 0.4f), 1e-6f) << ld;
  }
  const IapiCanopy uniform = leaves(5, 0.4f, 0.4f);
  for (double theta = 0.0; theta <= 90.0; theta += 7.5) {
    EXPECT_NEAR(uniform.g_f(static_cast<float>(theta * deg)), 0.5f, 1e-3f) << theta;
  }
}

// The integral of Gamma(1 -> 2) over outgoing directions on the upper (z > 0)
// and lower hemispheres, on a 48 x 48 Gauss grid of each.
struct Scattered {
  double up = 0.0, down = 0.0;
};
Scattered scattered(const IapiCanopy& c, float theta1, float phi1) {
  OffsetArray<float, 1, 48> th, tw, ph, pw;
  gauss(0.0f, pi / 2.0f, th, tw, 48);
  gauss(0.0f, two_pi, ph, pw, 48);
  Scattered s;
  for (int i = 1; i <= 48; ++i) {
    for (int j = 1; j <= 48; ++j) {
      const double w = tw(i) * pw(j) * std::sin(th(i));
      s.up += w * c.gamma_f(theta1, phi1, th(i), ph(j));
      s.down += w * c.gamma_f(theta1, phi1, pi - th(i), ph(j));
    }
  }
  return s;
}

TEST(IaquintaCanopy, PhaseFunctionScattersTheInterceptedLight) {
  // Over the sphere, Gamma integrates to pi (Rl + Tl) G of the incident
  // direction: every intercepted photon is reflected or transmitted.
  for (int ld = 1; ld <= 5; ++ld) {
    const IapiCanopy c = leaves(ld, 0.3f, 0.15f);
    for (const float theta1 : {pi - 0.2f, pi - 1.1f}) {
      const Scattered s = scattered(c, theta1, 0.7f);
      const double expected = pi * (0.3 + 0.15) * c.g_f(theta1);
      EXPECT_NEAR(s.up + s.down, expected, 0.01 * expected) << ld << " " << theta1;
    }
  }
}

TEST(IaquintaCanopy, LeavesReflectBackTowardsTheLightAndTransmitAwayFromIt) {
  // Light from above: reflected light goes mostly up, transmitted light mostly
  // down, the more so the flatter the leaves.
  for (int ld = 1; ld <= 5; ++ld) {
    const Scattered r = scattered(leaves(ld, 0.5f, 0.0f), pi - 0.5f, 0.0f);
    const Scattered t = scattered(leaves(ld, 0.0f, 0.5f), pi - 0.5f, 0.0f);
    const double bound = ld == 1 ? 0.9 : 0.7;  // planophile: nearly horizontal leaves
    EXPECT_GT(r.up / (r.up + r.down), bound) << ld;
    EXPECT_GT(t.down / (t.up + t.down), bound) << ld;
  }
}

TEST(IaquintaCanopy, HotSpotFactorIsContinuousAndOneWithoutAHotSpot) {
  for (const float q : {0.01f, 0.3f, 5.0f}) {
    EXPECT_NEAR(h(q, q), h(std::nextafter(q, 0.0f), q), 1e-6f) << q;
    EXPECT_LT(h(0.5f * q, q), h(q, q));
  }
  for (const float x : {1e-6f, 0.1f, 10.0f}) EXPECT_EQ(h(x, 0.0f), 1.0f);
}

TEST(IaquintaCanopy, SingleScatteringAndSoilTermAreReciprocal) {
  // Without a hot spot, reversing the path (light along -view, leaving along
  // -sun) leaves the single scattering and the soil seen through the canopy
  // unchanged. The leaf azimuths stay where they are: the 10-node rule over
  // them is not invariant under a rotation of both directions. (The hot-spot
  // factor acts on the outgoing path alone and is not reciprocal.)
  for (int ld : {1, 2, 5}) {
    IapiCanopy c({2.0f, 0.4f, 0.3f, 0.2f, 0.0f, ld});
    for (const Geometry& g : geometries) {
      const float ts = std::acos(g.mu_s), tv = std::acos(g.mu_v);
      const float forward = c.ro_1(pi - ts, g.phi, tv, 0.0f);
      const float reverse = c.ro_1(pi - tv, pi, ts, g.phi + pi);
      EXPECT_NEAR(forward, reverse, 2e-5f * forward) << ld << " " << g.mu_s << " " << g.mu_v;
    }
  }
}

TEST(IaquintaCanopy, MultipleScatteringMatchesAMonteCarloReference) {
  // Reflectance of all orders beyond the first (through the soil or not) of
  // an isotropically scattering layer with G = 1/2 (uniform leaves) over a
  // Lambertian soil, sun at 0.3 rad from the zenith: Monte Carlo with 1.6e7
  // photons (statistical error below 2e-4). Ten discrete ordinates are good
  // to a few per cent.
  struct Case {
    float lai, albedo, rs;
    double reference;
  };
  const Case cases[] = {
      {3.0f, 0.99f, 0.0f, 0.2856},
      {3.0f, 0.99f, 0.99f, 0.7533},
      {0.5f, 0.5f, 0.99f, 0.1404},
      {0.5f, 0.99f, 0.99f, 0.4049},
  };
  for (const Case& k : cases) {
    IapiCanopy c({k.lai, k.albedo, 0.0f, k.rs, 0.0f, 5});
    c.solve(pi - 0.3f);
    EXPECT_NEAR(c.ro.rho_m, k.reference, 0.04 * k.reference) << k.lai << " " << k.rs;
    EXPECT_FLOAT_EQ(c.l.dl, k.lai / 20.0f);
    EXPECT_FLOAT_EQ(c.l.z, 0.5f * c.l.dl);
  }
}

// ---- the BRDF -----------------------------------------------------------

TEST(IaquintaBrdf, BlackLeavesShowTheSoilThroughTheGaps) {
  // Leaves that neither reflect nor transmit: the BRDF is the soil albedo
  // times the two-way gap probability exp(-L (G_s / mu_s + G_v / mu_v)).
  for (const float lai : {0.5f, 3.0f}) {
    const auto model = make_iaquinta_model(canopy(5, lai, 0.0f, 0.0f, 0.3f), nullptr);
    for (const Geometry& g : geometries) {
      // G = 1/2 to 1e-3 (the 10-node rule over the leaf inclinations).
      const double depth = 0.5 * lai * (1.0 / g.mu_s + 1.0 / g.mu_v);
      EXPECT_NEAR(std::log(brdf_at(*model, g.mu_s, g.mu_v, g.phi) / 0.3), -depth, 1e-3 * depth)
          << lai << " " << g.mu_s << " " << g.mu_v;
    }
  }
}

TEST(IaquintaBrdf, InTheHotSpotTheViewLooksThroughTheSunlitGaps) {
  // Black leaves, view along the sun's rays back (same zenith angle, relative
  // azimuth 0): the soil seen is all sunlit, Rs exp(-L G / mu_s).
  const auto model = make_iaquinta_model(canopy(5, 2.0f, 0.0f, 0.0f, 0.3f, 1, 0.2f), nullptr);
  for (const double ts : {0.0, 20.0, 45.0}) {
    const float mu = cos_deg(ts);
    const double expected = 0.3 * std::exp(-0.5 * 2.0 / mu);
    EXPECT_NEAR(brdf_at(*model, mu, mu, 0.0f), expected, 2e-3 * expected) << ts;
  }
}

TEST(IaquintaBrdf, HotSpotIsTheMaximumOfThePrincipalPlane) {
  const auto model = make_iaquinta_model(crop, nullptr);
  for (const int ts : {20, 40}) {
    const float mu_s = cos_deg(ts);
    int best = -1;
    float best_value = -1.0f;
    for (int tv = 0; tv <= 70; ++tv) {
      const float r = brdf_at(*model, mu_s, cos_deg(tv), 0.0f);
      if (r > best_value) best = tv, best_value = r;
    }
    EXPECT_EQ(best, ts);
    // On the forward side of the plane it is far lower.
    EXPECT_GT(best_value, 1.1f * brdf_at(*model, mu_s, mu_s, pi)) << ts;
  }
}

TEST(IaquintaBrdf, HotSpotIsTheMaximumOverAzimuthAtTheBackscatter) {
  // Sun and view at the same zenith angle: over the relative azimuth (sun
  // azimuth - view azimuth, whole degrees, both ways round) the BRDF peaks at
  // 0, where the view looks back along the sun's rays, and is symmetric
  // about it (and about the forward side at 180 degrees). The 30-degree
  // case is the issue's: 0.565 at the hot spot, 0.383 on the forward side.
  const auto model = make_iaquinta_model(canopy(1, 2.5f, 0.45f, 0.4f, 0.1f, 1, 0.2f), nullptr);
  for (const int t : {10, 30, 60}) {
    const float mu = cos_deg(t);
    std::vector<float> r;
    for (int a = 0; a < 360; ++a) r.push_back(brdf_at(*model, mu, mu, static_cast<float>(a * deg)));
    for (int a = 1; a < 360; ++a) EXPECT_LT(r[a], r[0]) << t << " " << a;
    for (int a = 1; a < 180; ++a) EXPECT_NEAR(r[a], r[360 - a], 1e-5f * r[a]) << t << " " << a;
    // Azimuths a turn away, as the grid's offsets give them, are the same.
    EXPECT_NEAR(brdf_at(*model, mu, mu, two_pi), r[0], 1e-6f * r[0]);
    EXPECT_NEAR(brdf_at(*model, mu, mu, -pi), r[180], 1e-6f * r[180]);
  }
  const float mu = cos_deg(30);
  EXPECT_NEAR(brdf_at(*model, mu, mu, 0.0f), 0.5653f, 2e-4f);
  EXPECT_NEAR(brdf_at(*model, mu, mu, pi), 0.3833f, 2e-4f);
}

TEST(IaquintaBrdf, WithoutTheFlagTheHotSpotParameterIsIgnored) {
  const BrdfParams off_small = canopy(2, 3.0f, 0.45f, 0.4f, 0.2f, 0, 0.05f);
  const BrdfParams off_large = canopy(2, 3.0f, 0.45f, 0.4f, 0.2f, 0, 1.5f);
  const BrdfParams on_zero = canopy(2, 3.0f, 0.45f, 0.4f, 0.2f, 1, 0.0f);
  const auto a = make_iaquinta_model(off_small, nullptr);
  const auto b = make_iaquinta_model(off_large, nullptr);
  const auto c = make_iaquinta_model(on_zero, nullptr);
  std::vector<Geometry> cases = geometries;
  cases.push_back({0.7f, 0.7f, 0.0f});  // the exact hot spot
  for (const Geometry& g : cases) {
    const float r = brdf_at(*a, g.mu_s, g.mu_v, g.phi);
    EXPECT_EQ(r, brdf_at(*b, g.mu_s, g.mu_v, g.phi));
    EXPECT_EQ(r, brdf_at(*c, g.mu_s, g.mu_v, g.phi));
  }
}

TEST(IaquintaBrdf, SparseCanopyBrightensWithTheSoil) {
  // Every gain in soil albedo shows at least through the direct two-way gaps.
  for (const Geometry& g : geometries) {
    float previous = -1.0f;
    for (int k = 0; k <= 9; ++k) {
      const float rs = 0.1f * k;
      const auto model = make_iaquinta_model(canopy(5, 0.5f, 0.3f, 0.2f, rs), nullptr);
      const float r = brdf_at(*model, g.mu_s, g.mu_v, g.phi);
      if (k > 0) {
        EXPECT_GT(r - previous, 0.99 * 0.1 * two_way_gap(0.5, g.mu_s, g.mu_v))
            << rs << " " << g.mu_s << " " << g.mu_v;
      }
      previous = r;
    }
  }
  const float dark = make_iaquinta_model(canopy(5, 0.5f, 0.3f, 0.2f, 0.1f), nullptr)->albedo(0.5f);
  const float bright =
      make_iaquinta_model(canopy(5, 0.5f, 0.3f, 0.2f, 0.5f), nullptr)->albedo(0.5f);
  EXPECT_GT(bright - dark, 0.4f * 0.5f);
}

TEST(IaquintaBrdf, VanishingCanopyIsBareSoil) {
  const auto model = make_iaquinta_model(canopy(1, 1e-4f, 0.45f, 0.45f, 0.25f, 1, 0.2f), nullptr);
  std::vector<Geometry> cases = geometries;
  cases.push_back({0.6f, 0.6f, 0.0f});
  for (const Geometry& g : cases) {
    EXPECT_NEAR(brdf_at(*model, g.mu_s, g.mu_v, g.phi), 0.25f, 1e-3f) << g.mu_s << " " << g.mu_v;
  }
  EXPECT_NEAR(model->albedo(0.55f), 0.25f, 1e-3f);
}

TEST(IaquintaBrdf, GridRowOfTheViewDirectionHoldsTheObservationValue) {
  const auto& grids = testing::startup_grids();
  const auto model = make_iaquinta_model(crop, nullptr);
  BrdfDirGrid dir(-half_count, half_count);
  for (int j = -half_count; j <= half_count; ++j) dir(j) = grids.dir_grid(j);
  dir(-half_count) = 5.5f, dir(0) = 0.6f, dir(half_count) = 0.75f;
  BrdfAzGrid az(1, az_count);
  for (int k = 1; k <= az_count; ++k) az(k) = grids.az_grid(k);
  BrdfTable table(-half_count, half_count, 1, az_count);
  model->brdf(0.55f, dir, az, table);
  const float obs = brdf_at(*model, 0.6f, 0.75f, 5.5f);
  for (int k = 1; k <= az_count; ++k) {
    EXPECT_EQ(table(half_count, k), obs) << k;
    for (int j = 1; j < half_count; ++j) {
      ASSERT_TRUE(std::isfinite(table(j, k)) && table(j, k) > 0.0f) << j << " " << k;
    }
  }
}

TEST(IaquintaAlbedo, LiesBetweenZeroAndOne) {
  // Over a black soil the canopy reflects less than its leaves' single
  // scattering albedo.
  struct Case {
    BrdfParams p;
    bool black_soil;
  };
  const Case cases[] = {
      {crop, false},
      {canopy(2, 0.5f, 0.1f, 0.05f, 0.3f), false},
      {canopy(4, 1.0f, 0.05f, 0.02f, 0.99f, 1, 0.5f), false},
      {canopy(3, 15.0f, 0.5f, 0.49f, 0.0f), true},
  };
  for (const Case& c : cases) {
    const float a = make_iaquinta_model(c.p, nullptr)->albedo(0.55f);
    EXPECT_GT(a, 0.0f) << c.p.leaf_distribution;
    EXPECT_LT(a, c.black_soil ? c.p.rl + c.p.tl : 1.0f) << c.p.leaf_distribution;
  }
}

}  // namespace
}  // namespace dov

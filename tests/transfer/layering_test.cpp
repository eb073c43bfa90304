#include "transfer/layering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace dov {
namespace {

struct Env {
  AeroProf aeroprof;
  DoviIer ier;
  std::ostringstream out;
  Report report{out};
};

LayeringInputs satellite(float tau_aer, float tau_ray, float ssa = 0.9f, float mu_s = 0.6f) {
  return {0, tau_aer, tau_ray, 0.0f, 0.0f, ssa, 1000.0f, mu_s};
}

void expect_increasing_depths(const Layering& L) {
  for (int m = 1; m <= L.n_layers; ++m) {
    EXPECT_GT(L.bounds.depth(m), L.bounds.depth(m - 1)) << m;
    EXPECT_LT(L.bounds.z_bnd(m), L.bounds.z_bnd(m - 1)) << m;
  }
}

TEST(Layering, MolecularAtmosphereHasEqualDepthsOnTheEightKilometreScale) {
  Env env;
  const Layering L =
      build_layers(os_layering, satellite(0.0f, 0.1f), 30, env.aeroprof, env.ier, env.report);
  ASSERT_TRUE(L.ok);
  EXPECT_EQ(L.n_layers, 30);
  EXPECT_EQ(L.plane_level, 0);
  EXPECT_EQ(L.bounds.z_bnd(0), 300.0);
  for (int m = 0; m <= 30; ++m) {
    EXPECT_DOUBLE_EQ(L.bounds.depth(m), m * static_cast<double>(0.1f) / 30) << m;
    EXPECT_EQ(L.bounds.ray_share(m), 1.0);
    EXPECT_EQ(L.bounds.aer_scat(m), 0.0);
    EXPECT_DOUBLE_EQ(L.bounds.beam(m), std::exp(-L.bounds.depth(m) / 0.6f) / 2);
    if (m >= 1) {
      EXPECT_NEAR(L.bounds.z_bnd(m), -8.0 * std::log(m / 30.0), 1e-6) << m;
    }
  }
}

TEST(Layering, ExponentialProfilesShareTheDepthAmongTheLayers) {
  Env env;
  const Layering L =
      build_layers(os_layering, satellite(0.3f, 0.1f), 30, env.aeroprof, env.ier, env.report);
  ASSERT_TRUE(L.ok);
  const LayerProfile& b = L.bounds;
  EXPECT_LT(b.depth(0), 1e-6);  // boundary 0 high in the atmosphere
  EXPECT_GT(b.z_bnd(0), 100.0);
  EXPECT_NEAR(b.depth(30), 0.4, 1e-5);
  EXPECT_LT(b.z_bnd(30), 0.01);
  expect_increasing_depths(L);
  for (int m = 0; m <= 30; ++m) {
    const double z = b.z_bnd(m);
    const double a = z / 2.0 >= 20.0 ? 0.0 : 0.3f * std::exp(-z / 2.0);
    const double r = 0.1f * std::exp(-z / 8.0);
    EXPECT_DOUBLE_EQ(b.depth(m), a + r) << m;
    EXPECT_DOUBLE_EQ(b.ray_share(m), (r / 8) / (a / 2 + r / 8)) << m;
    EXPECT_DOUBLE_EQ(b.aer_scat(m), (1 - b.ray_share(m)) * 0.9f) << m;
    if (m >= 1) {
      EXPECT_LT(b.depth(m) - b.depth(m - 1), 2 * 0.4 / 30) << m;
    }
  }
  EXPECT_NEAR(b.ray_share(30), 1.0 / 13.0, 1e-4);  // 8 tau_ray : 2 tau_aer at the ground
}

TEST(Layering, PlaneLevelIsPlacedAtTheSensorHeight) {
  // Depths below a plane at 2 km that match the 2 km aerosol and 8 km
  // molecular heights.
  Env env;
  const float tau_aer_p = 0.3f * (1.0f - std::exp(-1.0f));
  const float tau_ray_p = 0.1f * (1.0f - std::exp(-0.25f));
  const Layering L =
      build_layers(os_layering, {0, 0.3f, 0.1f, tau_aer_p, tau_ray_p, 0.9f, 2.0f, 0.6f}, 30,
                   env.aeroprof, env.ier, env.report);
  ASSERT_TRUE(L.ok);
  const int p = L.plane_level;
  ASSERT_GT(p, 0);
  ASSERT_LT(p, L.n_layers);
  EXPECT_EQ(L.bounds.z_bnd(p), 2.0);
  EXPECT_NEAR(L.bounds.depth(p), 0.3 * std::exp(-1.0) + 0.1 * std::exp(-0.25), 1e-6);
  EXPECT_NEAR(L.bounds.depth(p), (0.1f - tau_ray_p) + (0.3f - tau_aer_p), 1e-6);
  EXPECT_NEAR(L.bounds.depth(L.n_layers), 0.4, 1e-5);
  expect_increasing_depths(L);
}

TEST(Layering, PlaneReusesABoundaryWithinTheSolversTolerance) {
  // Molecules only, 29 equal layers below the reserved plane boundary:
  // boundary 10 lies at depth 10 x 0.1 / 29 (0.1 / 29 = 0.00345). A plane
  // 0.0002 deeper reuses it (os tolerance 0.0005) and the call works with 29
  // layers; 0.0012 deeper, os inserts a new boundary while iso (tolerance
  // 0.005) still reuses it. The plane height matches the 8 km scale.
  struct Case {
    const LayeringRules* rules;
    double offset;
    int layers, level;
  };
  const Case cases[] = {{&os_layering, 0.0002, 29, 10},
                        {&os_layering, 0.0012, 30, 11},
                        {&iso_layering, 0.0012, 29, 10}};
  for (const Case& c : cases) {
    Env env;
    const float tau_above = static_cast<float>(10 * 0.1 / 29 + c.offset);
    const float height = -8.0f * std::log(tau_above / 0.1f);
    const Layering L =
        build_layers(*c.rules, {0, 0.0f, 0.1f, 0.0f, 0.1f - tau_above, 0.9f, height, 0.6f}, 30,
                     env.aeroprof, env.ier, env.report);
    EXPECT_EQ(L.n_layers, c.layers) << c.offset;
    EXPECT_EQ(L.plane_level, c.level) << c.offset;
    EXPECT_EQ(L.bounds.z_bnd(c.level), height) << c.offset;
    EXPECT_NEAR(L.bounds.depth(c.level), c.offset + 10 * 0.1 / 29, 1e-7) << c.offset;
    EXPECT_NEAR(L.bounds.depth(L.n_layers), 0.1, 1e-7) << c.offset;
    expect_increasing_depths(L);
  }
  Env env;  // iso builds no solar beam
  const Layering L =
      build_layers(iso_layering, satellite(0.0f, 0.1f), 30, env.aeroprof, env.ier, env.report);
  EXPECT_EQ(L.bounds.beam(5), 0.0);
}

TEST(Layering, PlaneColumnsKeepEveryLayerThickAndTheGroundAtTheWholeDepth) {
  // Columns split by a plane whose layering failed. A maritime aerosol 3 km
  // below the plane at 2.25 um, where the molecules hold 0.0003 to 0.0006:
  // the 75 % limit on the molecular share halved the steps below the 1e-5
  // tolerance of the bisection, which then took its first midpoint (150 km)
  // for every boundary, the ground included, or stacked the top ones there;
  // ospol's orders grew through the layer of negative depth at the plane. A
  // plane 6 km above a target at 4 km at 0.35 um: the plane level, placed by
  // the depth above the plane from the real profile (0.166), took the
  // exponential profiles' depth at 6 km (0.182), below its lower neighbour.
  struct Case {
    const LayeringRules* rules;
    float tau_aer, tau_ray, tau_aer_p, tau_ray_p, height;
  };
  const Case cases[] = {
      {&ospol_layering, 0.196071f, 0.00033761f, 0.103453f, 0.000106968f, 3.0f},
      {&ospol_layering, 0.210616f, 0.000598861f, 0.111128f, 0.000189744f, 3.0f},
      {&os_layering, 0.0569629f, 0.379828f, 0.0541268f, 0.2165f, 6.0f},
      {&ospol_layering, 0.0569629f, 0.379828f, 0.0541268f, 0.2165f, 6.0f},
  };
  for (const Case& c : cases) {
    Env env;
    const Layering L = build_layers(
        *c.rules, {0, c.tau_aer, c.tau_ray, c.tau_aer_p, c.tau_ray_p, 0.98f, c.height, 0.766f}, 30,
        env.aeroprof, env.ier, env.report);
    ASSERT_TRUE(L.ok);
    SCOPED_TRACE(c.tau_ray);
    expect_increasing_depths(L);
    EXPECT_NEAR(L.bounds.depth(L.n_layers), static_cast<double>(c.tau_aer) + c.tau_ray, 2e-5);
    EXPECT_LT(L.bounds.z_bnd(L.n_layers), 0.01);
    const int p = L.plane_level;
    ASSERT_GT(p, 0);
    ASSERT_LT(p, L.n_layers);
    EXPECT_EQ(L.bounds.z_bnd(p), c.height);
    EXPECT_NEAR(L.bounds.depth(p),
                c.tau_aer * std::exp(-c.height / (-c.height / std::log((c.tau_aer - c.tau_aer_p) /
                                                                       c.tau_aer))) +
                    c.tau_ray * std::exp(-c.height / 8.0),
                1e-6);
  }
}

TEST(Layering, TwoLayerUserProfile) {
  // The deck's two layers (1 km of depth 0.2 on the ground, 2 km of 0.1 above)
  // as the deck reader stores them; rescaled to a wavelength where the
  // extinction is 1.
  Env env;
  AeroProf& ap = env.aeroprof;
  ap.n_aer_layers = 2;
  ap.aer_alt(0) = 3.0f;
  ap.aer_alt(1) = 1.0f;
  ap.aer_od55(1) = 0.1f;
  ap.aer_od55(2) = 0.2f;
  ap.aer_od(1) = 0.1f;
  ap.aer_od(2) = 0.2f;
  LayeringInputs in = satellite(0.3f, 0.1f);
  in.profile_flag = 1;
  const Layering L = build_layers(os_layering, in, 30, ap, env.ier, env.report);
  ASSERT_TRUE(L.ok);
  // An aerosol-free layer up to 300 km, the 550 nm depths kept in step.
  EXPECT_EQ(ap.n_aer_layers, 3);
  const float alt[] = {300.0f, 3.0f, 1.0f, 0.0f};
  const float od[] = {0.0f, 0.0f, 0.1f, 0.2f};
  for (int k = 0; k <= 3; ++k) {
    EXPECT_EQ(ap.aer_alt(k), alt[k]) << k;
    EXPECT_EQ(ap.aer_od(k), od[k]) << k;
    EXPECT_EQ(ap.aer_od55(k), od[k]) << k;
  }
  // Each boundary sits at the molecular depth above it plus the aerosol of
  // the profile above it (uniform within each profile layer).
  const LayerProfile& b = L.bounds;
  expect_increasing_depths(L);
  for (int m = 0; m <= 30; ++m) {
    const double z = b.z_bnd(m);
    const double aer = z >= 3 ? 0.0 : z >= 1 ? 0.1 * (3 - z) / 2 : 0.1 + 0.2 * (1 - z);
    EXPECT_NEAR(b.depth(m), 0.1f * std::exp(-z / 8) + aer, 1e-4) << m << " z " << z;
    if (z > 3.001) {
      EXPECT_EQ(b.aer_scat(m), 0.0) << m;
    }
    EXPECT_NEAR(b.aer_scat(m) + 0.9f * b.ray_share(m), 0.9f, 1e-6) << m;
  }
  EXPECT_EQ(b.depth(30), static_cast<double>(0.3f) + static_cast<double>(0.1f));
  // Later calls find the top layer in place.
  build_layers(os_layering, in, 30, ap, env.ier, env.report);
  EXPECT_EQ(ap.n_aer_layers, 3);
  EXPECT_EQ(ap.aer_alt(1), 3.0f);
}

TEST(Layering, ProfileHoldingLessAerosolThanTheColumnLeavesNoBoundaryUndefined) {
  Env env;
  AeroProf& ap = env.aeroprof;
  ap.n_aer_layers = 1;
  ap.aer_alt(0) = 2.0f;
  ap.aer_od(1) = 0.3f;
  ap.aer_od55(1) = 0.3f;
  LayeringInputs in = satellite(0.9f, 0.1f);  // the profile holds only a third of it
  in.profile_flag = 1;
  const Layering L = build_layers(os_layering, in, 30, ap, env.ier, env.report);
  const LayerProfile& b = L.bounds;
  for (int m = 1; m <= 30; ++m) {
    EXPECT_GE(b.depth(m), b.depth(m - 1)) << m;
    EXPECT_LE(b.z_bnd(m), b.z_bnd(m - 1)) << m;
    EXPECT_TRUE(std::isfinite(b.ray_share(m)) && std::isfinite(b.aer_scat(m))) << m;
  }
  EXPECT_EQ(b.depth(29), b.depth(30));  // closed at the ground
  EXPECT_EQ(b.z_bnd(29), 0.0);
}

TEST(Layering, TooLargeAerosolScaleHeightIsReported) {
  Env env;
  const Layering L = build_layers(os_layering, {0, 0.3f, 0.1f, 0.2f, 0.05f, 0.9f, 8.0f, 0.6f}, 30,
                                  env.aeroprof, env.ier, env.report);
  EXPECT_FALSE(L.ok);
  EXPECT_EQ(env.ier.error_flag, 1);
  EXPECT_EQ(env.out.str(), "check aerosol measurements or plane altitude\n");
}

TEST(Layering, EmptyAtmosphere) {
  Env env;
  const Layering L =
      build_layers(ospol_layering, satellite(0.0f, 0.0f), 30, env.aeroprof, env.ier, env.report);
  for (int m = 0; m <= 30; ++m) {
    EXPECT_EQ(L.bounds.depth(m), 0.0);
    EXPECT_EQ(L.bounds.ray_share(m), 1.0);
    EXPECT_EQ(L.bounds.aer_scat(m), 0.0);
    EXPECT_EQ(L.bounds.beam(m), 0.5);
  }
}

// The molecular depth that a layering carries: the source between two
// boundaries is linear in depth, so the molecular share enters as the
// trapezoid of its boundary values.
double carried_molecular_depth(const Layering& L) {
  double sum = 0.0;
  for (int m = 1; m <= L.n_layers; ++m) {
    sum += 0.5 * (L.bounds.ray_share(m - 1) + L.bounds.ray_share(m)) *
           (L.bounds.depth(m) - L.bounds.depth(m - 1));
  }
  return sum;
}

TEST(Layering, TopClusteredSpacingThinsTheLayersTowardTheTop) {
  // 64 layers by the spacing c(t) = 1 - cos(pi t / 2) in every case of the
  // layering: molecules alone, aerosol alone, both exponential (a thick
  // aerosol under the molecules of 0.86 um), a user profile, a plane sensor
  // (one boundary of the 64 kept for its level).
  struct Case {
    const char* name;
    float tau_aer, tau_ray;
    int profile_flag;
    float sensor_height, tau_aer_p, tau_ray_p;
  };
  const Case cases[] = {
      {"molecules", 0.0f, 0.36f, 0, 1000.0f, 0.0f, 0.36f},
      {"aerosol", 0.5f, 0.0f, 0, 1000.0f, 0.5f, 0.0f},
      {"exponential", 0.6f, 0.016f, 0, 1000.0f, 0.6f, 0.016f},
      {"user profile", 0.3f, 0.1f, 1, 1000.0f, 0.3f, 0.1f},
      {"plane", 0.3f, 0.1f, 0, 3.0f, 0.2f, 0.03f},
  };
  const int n = 64;
  for (const Case& c : cases) {
    Env env;
    env.aeroprof.n_aer_layers = 2;
    env.aeroprof.aer_alt(0) = 3.0f;
    env.aeroprof.aer_alt(1) = 1.0f;
    env.aeroprof.aer_od55(1) = env.aeroprof.aer_od(1) = 0.1f;
    env.aeroprof.aer_od55(2) = env.aeroprof.aer_od(2) = 0.2f;
    LayeringInputs in{c.profile_flag, c.tau_aer, c.tau_ray,       c.tau_aer_p,
                      c.tau_ray_p,    0.9f,      c.sensor_height, 0.6f};
    in.spacing = LayerSpacing::top_clustered;
    const Layering L = build_layers(ospol_layering, in, n, env.aeroprof, env.ier, env.report);
    ASSERT_TRUE(L.ok) << c.name;
    const LayerProfile& b = L.bounds;
    const int nl = L.n_layers;
    const double total = static_cast<double>(c.tau_aer) + static_cast<double>(c.tau_ray);
    expect_increasing_depths(L);
    EXPECT_NEAR(b.depth(nl), total, 1e-5) << c.name;
    // The first layer about 1.2 / n^2 of the depth, the last about pi / 2 / n.
    const double first = b.depth(1) - b.depth(0), last = b.depth(nl) - b.depth(nl - 1);
    EXPECT_LT(first, 3.0 / (n * n) * total) << c.name;
    EXPECT_GT(last, 1.3 / n * total) << c.name;
    if (c.profile_flag == 0 && c.sensor_height > 900.0f) {
      // Exponential profiles: every boundary at the depth the spacing gives it,
      // to 0.1 % of its layer, or above it where the molecular share would
      // change by more than 75 % across the layer.
      for (int m = 1; m <= nl; ++m) {
        const double target = total * depth_fraction(LayerSpacing::top_clustered, m, n);
        const double layer = total * (depth_fraction(LayerSpacing::top_clustered, m, n) -
                                      depth_fraction(LayerSpacing::top_clustered, m - 1, n));
        EXPECT_LT(b.depth(m), target + 1e-3 * layer) << c.name << " " << m;
        if (c.tau_aer == 0.0f || c.tau_ray == 0.0f || m > 8) {
          EXPECT_NEAR(b.depth(m), target, 1e-3 * layer) << c.name << " " << m;
        }
      }
    }
  }
}

TEST(Layering, TopClusteredSpacingCarriesTheMolecularDepthUnderAThickAerosol) {
  // Molecules of 0.86 um (0.016) above a continental aerosol of depth 0.6:
  // equal depths put the whole molecular part into the first layers, whose
  // linear share overweights it by 4 % (2.5 % with 64 of them); 64 clustered
  // layers resolve it to 0.4 %.
  auto carried = [](LayerSpacing spacing, int n) {
    Env env;
    LayeringInputs in = satellite(0.6f, 0.016f);
    in.spacing = spacing;
    return carried_molecular_depth(
               build_layers(ospol_layering, in, n, env.aeroprof, env.ier, env.report)) /
           static_cast<double>(0.016f);
  };
  EXPECT_GT(carried(LayerSpacing::equal_depth, 30), 1.03);
  EXPECT_NEAR(carried(LayerSpacing::top_clustered, 64), 1.0, 0.005);
}

}  // namespace
}  // namespace dov

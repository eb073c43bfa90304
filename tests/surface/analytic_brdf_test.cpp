#include "surface/analytic_brdf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "util/gauss.h"
#include "scene/ground_coupling.h"
#include "surface/albedo_quadrature.h"
#include "surface/brdf_source.h"
#include "tests/surface/brdf_test_support.h"

namespace dov {
namespace {

using testing::brdf_at;

BrdfParams hapke(float om, float af, float s0, float h) {
  BrdfParams p;
  p.hapke_om = om, p.hapke_af = af, p.hapke_s0 = s0, p.hapke_h = h;
  return p;
}
BrdfParams roujean(float k0, float k1, float k2) {
  BrdfParams p;
  p.k0 = k0, p.k1 = k1, p.k2 = k2;
  return p;
}
BrdfParams walthall(float a, float ap, float b, float om) {
  BrdfParams p;
  p.walt_a = a, p.walt_ap = ap, p.walt_b = b, p.walt_om = om;
  return p;
}
BrdfParams minnaert(float par1, float par2) {
  BrdfParams p;
  p.par1 = par1, p.par2 = par2;
  return p;
}
BrdfParams rahman(float rho0, float af, float xk) {
  BrdfParams p;
  p.rho0 = rho0, p.rahman_af = af, p.xk = xk;
  return p;
}
BrdfParams modis(float p1, float p2, float p3) {
  BrdfParams p;
  p.p1 = p1, p.p2 = p2, p.p3 = p3;
  return p;
}

struct Geometry {
  float mu_s, mu_v, phi;
};
const std::vector<Geometry> geometries = {
    {1.0f, 1.0f, 0.0f}, {0.9f, 0.3f, 0.4f}, {0.5f, 0.8f, 2.0f},
    {0.2f, 0.6f, 3.5f}, {0.7f, 0.7f, 5.9f}, {0.05f, 0.95f, 9.0f},
};

TEST(AlbedoQuadrature, IntegratesClosedFormsOverTheHemispheres) {
  struct Case {
    const char* name;
    BrdfOfAngles brdf;
    double expected;
    double tolerance;
  };
  const std::vector<Case> cases = {
      // A constant comes back to the 32-bit rounding of the two sums.
      {"constant", [](float, float, float) { return 0.37f; }, 0.37, 0.37 * 1e-5},
      // Weighting by cos theta sin theta: <mu> over the cosine-weighted hemisphere.
      {"incident cosine", [](float t1, float, float) { return std::cos(t1); }, 2.0 / 3.0, 1e-5},
      {"outgoing cosine squared",
       [](float, float t2, float) { return std::cos(t2) * std::cos(t2); }, 0.5, 1e-5},
      {"cos^2 azimuth", [](float, float, float phi) { return std::cos(phi) * std::cos(phi); }, 0.5,
       1e-5},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(albedo_quadrature(c.brdf), c.expected, c.tolerance) << c.name;
}

// Models whose parameters make the BRDF one constant: that value in every
// direction and, closed form or quadrature, as the albedo.
TEST(AnalyticBrdf, DegenerateParametersGiveALambertianSurface) {
  struct Case {
    const char* name;
    int code;
    BrdfParams params;
    float lambertian;
  };
  const std::vector<Case> cases = {
      {"Minnaert k = 1", 5, minnaert(1.0f, 0.3f), 0.3f},
      {"MODIS p2 = p3 = 0", 10, modis(0.2f, 0.0f, 0.0f), 0.2f},
      {"Walthall constant term", 4, walthall(0.0f, 0.0f, 0.0f, 0.27f), 0.27f},
  };
  for (const Case& c : cases) {
    const auto model = make_brdf_model(c.code, c.params, 0.0f);
    for (const Geometry& g : geometries) {
      EXPECT_EQ(brdf_at(*model, g.mu_s, g.mu_v, g.phi), c.lambertian) << c.name;
    }
    EXPECT_NEAR(model->albedo(0.55f), c.lambertian, 1e-5f * c.lambertian) << c.name;
  }
}

// Nadir sun and view: the MODIS kernels vanish (Kvol = (pi/2)/2 - pi/4,
// Kgeo = 1 - 2 + 1); Rahman's M = 2^(k-1), F = (1 - af^2) / (1 + af)^3 and
// G = 0, so Hs = 2 - rho0.
TEST(AnalyticBrdf, ClosedFormsAtNadirSunAndView) {
  struct Case {
    const char* name;
    int code;
    BrdfParams params;
    double expected;
  };
  const std::vector<Case> cases = {
      {"MODIS", 10, modis(0.15f, 0.8f, 0.3f), 0.15},
      {"Rahman", 8, rahman(0.1f, -0.15f, 0.75f),
       0.1 * std::pow(2.0, 0.75 - 1) * (1 - 0.15 * 0.15) / std::pow(1 - 0.15, 3.0) * (2 - 0.1)},
  };
  for (const Case& c : cases) {
    const auto model = make_brdf_model(c.code, c.params, 0.0f);
    for (float phi : {0.0f, 1.0f, 3.1415927f}) {
      EXPECT_NEAR(brdf_at(*model, 1.0f, 1.0f, phi), c.expected, 1e-6 * c.expected)
          << c.name << " " << phi;
    }
  }
}

// Zero phase angle: P = P0, tan(g/2) = 0 and B = s0 / (P0 om), so
// BRDF = ((1 + s0 / om) + H(mu)^2 - 1) om / (8 mu).
TEST(AnalyticBrdf, HapkeAtZeroPhaseAngleMatchesItsClosedForm) {
  const double om = 0.6, af = 0.2, s0 = 0.4;
  const auto model = make_brdf_model(1, hapke(0.6f, 0.2f, 0.4f, 0.06f), 0.0f);
  const double p0 = (1 - af * af) / std::pow(1 + af, 3.0);
  const double gamma = 2 * std::sqrt(1 - om);
  // At mu = 1 and at mu = 0.6 with phi = 0 the 32-bit cos g is exactly 1.
  for (float mu : {1.0f, 0.6f}) {
    const double h = (1 + 2.0 * mu) / (1 + gamma * mu);
    const double expected = ((1 + s0 / (p0 * om)) * p0 + h * h - 1) * om / (8 * mu);
    EXPECT_NEAR(brdf_at(*model, mu, mu, 0.0f), expected, 1e-6 * expected) << mu;
  }
}

TEST(AnalyticBrdf, KernelModelsAreReciprocal) {
  struct Case {
    const char* name;
    int code;
    BrdfParams params;
  };
  const std::vector<Case> cases = {
      {"MODIS", 10, modis(0.1f, 0.05f, 0.02f)},
      {"Roujean", 3, roujean(0.1f, 0.02f, 0.3f)},
      {"Walthall", 4, walthall(0.01f, -0.02f, 0.03f, 0.2f)},
      {"Rahman", 8, rahman(0.1f, -0.15f, 0.75f)},
  };
  for (const Case& c : cases) {
    const auto model = make_brdf_model(c.code, c.params, 0.0f);
    for (const Geometry& g : geometries) {
      const float forward = brdf_at(*model, g.mu_s, g.mu_v, g.phi);
      const float reverse = brdf_at(*model, g.mu_v, g.mu_s, g.phi);
      EXPECT_NEAR(forward, reverse, 2e-6f * std::fabs(forward))
          << c.name << " mu_s " << g.mu_s << " mu_v " << g.mu_v << " phi " << g.phi;
    }
  }
}

TEST(AnalyticBrdf, RoujeanFoldsTheAzimuth) {
  const auto model = make_brdf_model(3, roujean(0.1f, 0.05f, 0.3f), 0.0f);
  for (float x : {0.3f, 1.2f, 2.8f}) {
    const float a = brdf_at(*model, 0.8f, 0.4f, x);
    EXPECT_NEAR(brdf_at(*model, 0.8f, 0.4f, 6.2831855f - x), a, 2e-6f * std::fabs(a)) << x;
  }
}

// The albedo routines against the hemispherical integrals of their kernels:
// Minnaert's closed form 2 b / (k + 1); the white-sky albedos of the
// Ross-thick (0.189184) and Li-sparse (-1.377622) kernels; Roujean's volume
// kernel f2 = (4 / (3 pi)) Kvol.
TEST(AnalyticBrdf, AlbedosMatchTheKernelIntegrals) {
  const auto minn = make_brdf_model(5, minnaert(0.7f, 0.4f), 0.0f);
  const float minn_quadrature = albedo_quadrature([&](float t1, float t2, float phi) {
    return brdf_at(*minn, std::cos(t1), std::cos(t2), phi);
  });
  EXPECT_NEAR(minn->albedo(0.55f), 2 * 0.4 / 1.7, 1e-7);
  EXPECT_NEAR(minn_quadrature, 2 * 0.4 / 1.7, 2e-5);

  for (const auto& [p2, p3] : {std::pair{1.0f, 0.0f}, std::pair{0.0f, 1.0f}}) {
    const auto kernel = make_brdf_model(10, modis(0.0f, p2, p3), 0.0f);
    const float quadrature = albedo_quadrature([&](float t1, float t2, float phi) {
      return brdf_at(*kernel, std::cos(t1), std::cos(t2), phi);
    });
    EXPECT_NEAR(quadrature, kernel->albedo(0.55f), 2e-5) << p2 << " " << p3;
  }
  EXPECT_NEAR(make_brdf_model(3, roujean(0.0f, 0.0f, 1.0f), 0.0f)->albedo(0.55f),
              4.0 / (3.0 * M_PI) * 0.189184, 5e-6);
}

TEST(AnalyticBrdf, AlbedosOfPhysicalSurfacesLieInTheUnitInterval) {
  struct Case {
    const char* name;
    int code;
    BrdfParams params;
  };
  const std::vector<Case> cases = {
      {"Hapke soil", 1, hapke(0.4f, 0.1f, 0.5f, 0.06f)},
      {"Hapke bright", 1, hapke(0.95f, -0.2f, 1.0f, 0.1f)},
      {"Roujean", 3, roujean(0.2f, 0.03f, 0.4f)},
      {"Walthall", 4, walthall(0.0f, 0.01f, -0.01f, 0.3f)},
      {"Minnaert", 5, minnaert(0.8f, 0.35f)},
      {"Rahman", 8, rahman(0.12f, -0.1f, 0.85f)},
      {"MODIS", 10, modis(0.25f, 0.1f, 0.03f)},
  };
  for (const Case& c : cases) {
    const float albedo = make_brdf_model(c.code, c.params, 0.0f)->albedo(0.55f);
    EXPECT_GT(albedo, 0.0f) << c.name;
    EXPECT_LT(albedo, 1.0f) << c.name;
  }
}

TEST(AnalyticBrdf, HapkeWhiteSurfaceExceedsOneByTheErrorOfItsHFunction) {
  // A conservative isotropic surface (om 1, af 0, no hot spot) reflects all
  // it receives. Hapke's BRDF of it, H(mu_s) H(mu_v) / (4 (mu_s + mu_v)),
  // does so with Chandrasekhar's H function (here solved on 48 Gauss
  // cosines); with the model's approximation 1 + 2 mu it reflects 1.0136,
  // which the run accepts (max_hapke_albedo) and no more.
  OffsetArray<float, 1, 48> x, w;
  gauss(0.0f, 1.0f, x, w, 48);
  std::vector<double> hx(49, 1.0);
  const auto exact_h = [&](double mu) {
    double sum = 0.0;
    for (int j = 1; j <= 48; ++j) sum += w(j) * hx[j] / (mu + x(j));
    return 1.0 / (1.0 - 0.5 * mu * sum);
  };
  for (int pass = 0; pass < 20000; ++pass) {
    double change = 0.0;
    std::vector<double> next(49, 1.0);
    for (int i = 1; i <= 48; ++i) {
      next[i] = exact_h(x(i));
      change = std::max(change, std::fabs(next[i] - hx[i]));
    }
    hx = next;
    if (change < 1e-9) break;
  }
  EXPECT_NEAR(exact_h(1.0), 2.9078, 1e-3);  // Chandrasekhar's table
  const float exact = albedo_quadrature([&](float theta1, float theta2, float) {
    const double mu_s = std::cos(theta1), mu_v = std::cos(theta2);
    return static_cast<float>(exact_h(mu_s) * exact_h(mu_v) / (4.0 * (mu_s + mu_v)));
  });
  EXPECT_NEAR(exact, 1.0f, 2e-4f);

  for (const float h : {0.05f, 0.2f, 1.0f}) {
    const float albedo = make_brdf_model(1, hapke(1.0f, 0.0f, 0.0f, h), 0.0f)->albedo(0.55f);
    EXPECT_NEAR(albedo, 1.0136f, 1e-4f) << h;
    EXPECT_GT(albedo, max_surface_albedo) << h;
    EXPECT_LT(albedo, max_hapke_albedo) << h;
  }
  // A backscattering phase function, or a hot-spot surge, on the same
  // surface adds light beyond that error.
  EXPECT_GT(make_brdf_model(1, hapke(1.0f, -0.05f, 0.0f, 0.2f), 0.0f)->albedo(0.55f),
            max_hapke_albedo);
  EXPECT_GT(make_brdf_model(1, hapke(1.0f, 0.0f, 0.5f, 0.2f), 0.0f)->albedo(0.55f),
            max_hapke_albedo);
}

TEST(AnalyticBrdf, FiniteAtTheExactHotSpot) {
  // Sun and view in the same direction: the rounded phase-angle cosine can
  // come out just above 1, and the distance between the directions squared
  // just below 0.
  const BrdfParams models[] = {hapke(0.5f, 0.2f, 0.3f, 0.1f), roujean(0.1f, 0.05f, 0.2f),
                               rahman(0.05f, -0.1f, 0.75f), modis(0.12f, 0.05f, 0.02f)};
  const int codes[] = {1, 3, 8, 10};
  const testing::StartupGrids& g = testing::startup_grids();
  for (int m = 0; m < 4; ++m) {
    const auto model = make_brdf_model(codes[m], models[m], 0.0f);
    for (int j = 1; j <= 24; ++j) {
      const float mu = g.dir_grid(j);
      EXPECT_TRUE(std::isfinite(brdf_at(*model, mu, mu, 0.0f))) << codes[m] << " mu " << mu;
    }
  }
}

}  // namespace
}  // namespace dov

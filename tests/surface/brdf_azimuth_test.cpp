// Every BRDF source takes the relative azimuth of the run's geometry the same
// way: sun azimuth - view azimuth, 0 when the sensor is on the sun's side
// (the backscatter, a scattering angle of 180 degrees), pi when it faces the
// sun (the forward side). The models with a hot spot peak at 0; the ocean's
// glint peaks at pi, in the specular direction.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/derived_geometry.h"
#include "surface/brdf_source.h"
#include "tests/surface/brdf_test_support.h"

namespace dov {
namespace {

using testing::brdf_at;

BrdfParams params_of_every_model() {
  BrdfParams p;
  p.hapke_om = 0.9f, p.hapke_af = 0.0f, p.hapke_s0 = 0.4f, p.hapke_h = 0.2f;
  p.vers_options(1) = 1, p.vers_options(2) = 1, p.vers_options(3) = 1;
  p.vers_options(4) = 1, p.vers_options(5) = 1;
  p.vers_struct(1) = 1.5f, p.vers_struct(2) = 0.2f, p.vers_struct(3) = 0.1f;
  p.vers_optics(1) = 0.9f, p.vers_optics(2) = 0.1f;
  p.k0 = 0.037f, p.k1 = 0.02f, p.k2 = 0.133f;
  p.wind_speed = 2.0f, p.salinity = 34.3f, p.pigment = 0.5f;
  p.leaf_distribution = 1, p.hot_spot_flag = 1, p.lai = 2.5f, p.hot_spot = 0.2f;
  p.rl = 0.45f, p.tl = 0.4f, p.rs = 0.1f;
  p.rho0 = 0.044f, p.rahman_af = -0.081f, p.xk = 0.699f;
  p.kuusk_lai = 2.0f, p.eps = 0.95f, p.thm = 45.0f, p.sl = 0.3f;
  p.cab = 40.0f, p.cw = 0.015f, p.leaf_n = 1.5f, p.cn = 1.0f, p.rsl1 = 0.2f;
  p.p1 = 0.12f, p.p2 = 0.05f, p.p3 = 0.02f;
  return p;
}

TEST(BrdfAzimuth, HotSpotsLieAtTheBackscatterAndTheGlintOnTheForwardSide) {
  struct Case {
    int model;
    const char* name;
    int peak_deg;  // the view azimuth (sun at azimuth 0) of the largest BRDF
  };
  const std::vector<Case> cases = {
      {1, "Hapke", 0},         {2, "Pinty-Verstraete", 0}, {3, "Roujean", 0},
      {6, "ocean glint", 180}, {7, "Iaquinta-Pinty", 0},   {8, "Rahman", 0},
      {9, "Kuusk", 0},         {10, "MODIS", 0},
  };
  const BrdfParams p = params_of_every_model();
  for (const float zenith : {20.0f, 45.0f}) {
    for (const Case& c : cases) {
      // The wind blows along the sun's azimuth (wind_rel_azimuth 0).
      const auto model = make_brdf_model(c.model, p, 0.0f);
      int peak = -1;
      float peak_value = -1.0f;
      for (int view_azimuth = 0; view_azimuth < 360; view_azimuth += 5) {
        const DerivedGeometry g =
            derived_geometry(zenith, 0.0f, zenith, static_cast<float>(view_azimuth));
        const float r = brdf_at(*model, g.mu_s, g.mu_v, g.rel_azimuth);
        if (r > peak_value) peak = view_azimuth, peak_value = r;
      }
      EXPECT_EQ(peak, c.peak_deg) << c.name << " at " << zenith;
    }
    // The run's own geometry calls azimuth 0 the backscatter.
    EXPECT_NEAR(derived_geometry(zenith, 0.0f, zenith, 0.0f).scatter_angle, 180.0f, 0.05f);
    EXPECT_NEAR(derived_geometry(zenith, 0.0f, zenith, 180.0f).scatter_angle,
                180.0f - 2.0f * zenith, 1e-3f);
  }
}

}  // namespace
}  // namespace dov

/*
 * Checks how BRDF products are assembled from a surface model or from user tables. A recording
 * model passed to model_brdf_products exposes the sequence of calls, the grid slots and the
 * wavelengths. Real models then go through brdf_products, and their entries are compared with
 * single-geometry values from brdf_at. User tables are sampled from known functions, so an
 * interpolated entry tells which coordinates it was read at. The start-up grids are shared by
 * these tests, and most comparisons are exact, which ties the expected values to the same
 * single-precision arithmetic as the products.
 */
#include "surface/brdf_source.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "surface/brdf_table.h"
#include "surface/model_products.h"
#include "tests/surface/brdf_test_support.h"

namespace dov {
namespace {

using testing::brdf_at;
using testing::startup_grids;

// Records every call; its BRDF is the relative azimuth plus 1, and a
// spectral observation call returns the wavelength with parts (wl, 2 wl, 3 wl).
class ProbeModel final : public BrdfModel {
 public:
  // Holds the grids by value, so a record can still be inspected after the brdf call that received
  // them has returned.
  struct Call {
    float wavelength;
    BrdfDirGrid dir;
    BrdfAzGrid az;
    bool wants_components;
  };

  explicit ProbeModel(bool spectral) : spectral_(spectral) {}

  void brdf(float wavelength, const BrdfDirGrid& dir, const BrdfAzGrid& az, BrdfTable& table,
            OceanComponents* components) const override {
    calls.push_back({wavelength, dir, az, components != nullptr});
    // The added 1 keeps the value non-zero at zero azimuth, so a filled band step (1) can be told
    // from a step outside the band (0).
    fill_brdf_table(dir, az, table, [](float, float, float phi) { return phi + 1.0f; });
    if (components != nullptr) {
      // Must follow the fill, which would otherwise overwrite the wavelength with phi + 1.
      table(1, 1) = wavelength;
      *components = {wavelength, 2 * wavelength, 3 * wavelength};
    }
  }
  float albedo(float wavelength) const override {
    albedo_wavelengths.push_back(wavelength);
    // 0.125 is a power of two, hence exact in binary, and can be compared with EXPECT_EQ.
    return 0.125f;
  }
  bool spectral() const override { return spectral_; }

  // Mutable because brdf and albedo are const overrides yet have to log their calls.
  mutable std::vector<Call> calls;
  mutable std::vector<float> albedo_wavelengths;

 private:
  bool spectral_;
};

// The band 121 to 161 is inclusive, 41 steps. brdf_model keeps its default, which the user-table
// tests rely on; the analytic test sets it explicitly.
BrdfInputs geometry(float mu_s, float mu_v, float rel_azimuth) {
  BrdfInputs in;
  in.mu_s = mu_s;
  in.mu_v = mu_v;
  in.rel_azimuth = rel_azimuth;
  in.first_step = 121;
  in.last_step = 161;
  in.wl_eq = 0.6125f;
  return in;
}

// Checks a grid call: slot 0 holds the incident cosine, slot 25 the outgoing cosine and slot -25
// the azimuth, while the other directions and all Gauss azimuths stay those of the start-up grids.
// A failed ASSERT leaves this helper only, and the calling test goes on.
void expect_grid_call(const ProbeModel::Call& call, float incident, float outgoing, float azimuth,
                      float wl_eq) {
  const auto& grids = startup_grids();
  // The bounds are asserted before any element is read, since the indices below are valid only for
  // this range.
  ASSERT_EQ(call.dir.lo(), -25);
  ASSERT_EQ(call.dir.hi(), 25);
  EXPECT_EQ(call.dir(0), incident);
  EXPECT_EQ(call.dir(25), outgoing);
  EXPECT_EQ(call.dir(-25), azimuth);
  for (int j = 1; j <= 24; ++j) {
    EXPECT_EQ(call.dir(j), grids.dir_grid(j)) << j;
    EXPECT_EQ(call.dir(-j), grids.dir_grid(-j)) << j;
  }
  ASSERT_EQ(call.az.hi(), 49);
  for (int k = 1; k <= 49; ++k) EXPECT_EQ(call.az(k), grids.az_grid(k)) << k;
  EXPECT_EQ(call.wavelength, wl_eq);
  EXPECT_FALSE(call.wants_components);
}

// Observation call, sun grid, view grid with 2 pi - rel_azimuth (6.2831855,
// not 0, for a zero relative azimuth), then the albedo.
TEST(ModelBrdfProducts, CallingOrderAndGeometrySlots) {
  const auto& grids = startup_grids();
  for (float rel_azimuth : {0.0f, 1.0f}) {
    const ProbeModel probe(false);
    const BrdfInputs in = geometry(0.8f, 0.6f, rel_azimuth);
    const BrdfProducts out = model_brdf_products(probe, in, grids.dir_grid, grids.az_grid);

    // One observation call serves the whole band of a non-spectral model; the two grid calls
    // follow. ASSERT protects the indexing below.
    ASSERT_EQ(probe.calls.size(), 3u);
    const ProbeModel::Call& obs = probe.calls[0];
    ASSERT_EQ(obs.dir.lo(), -1);
    ASSERT_EQ(obs.dir.hi(), 1);
    EXPECT_EQ(obs.dir(-1), rel_azimuth);
    EXPECT_EQ(obs.dir(0), 0.8f);
    EXPECT_EQ(obs.dir(1), 0.6f);
    EXPECT_EQ(obs.az.hi(), 1);
    expect_grid_call(probe.calls[1], 0.8f, 0.6f, rel_azimuth, in.wl_eq);
    expect_grid_call(probe.calls[2], 0.6f, 0.8f, 6.2831855f - rel_azimuth, in.wl_eq);
    // Comparing whole vectors checks both the wavelength and that albedo was called exactly once.
    EXPECT_EQ(probe.albedo_wavelengths, std::vector<float>{in.wl_eq});
    EXPECT_EQ(out.brdf_albedo, 0.125f);

    for (int l = 1; l <= n_steps; ++l) {
      const bool in_band = l >= in.first_step && l <= in.last_step;
      EXPECT_EQ(out.brdf_obs_spectrum(l), in_band ? rel_azimuth + 1.0f : 0.0f) << l;
      EXPECT_EQ(out.foam(l) + out.water(l) + out.glint(l), 0.0f) << l;
    }
    for (int k = 1; k <= 49; ++k) {
      // Row 25 gives the same value in every column, so az(k) is not added to the azimuth there.
      EXPECT_EQ(out.brdf_sun_grid(25, k), rel_azimuth + 1.0f) << k;
      EXPECT_EQ(out.brdf_view_grid(25, k), 6.2831855f - rel_azimuth + 1.0f) << k;
    }
  }
}

TEST(ModelBrdfProducts, SpectralModelIsCalledAtEveryStepOfTheBand) {
  const auto& grids = startup_grids();
  const ProbeModel probe(true);
  const BrdfInputs in = geometry(0.7f, 0.9f, 2.0f);
  const BrdfProducts out = model_brdf_products(probe, in, grids.dir_grid, grids.az_grid);

  // 161 - 121 + 1 = 41 observation calls, then two grid calls: 43 in all, with the sun grid at
  // index 41 and the view grid at 42.
  const int n_band = in.last_step - in.first_step + 1;
  ASSERT_EQ(probe.calls.size(), static_cast<size_t>(n_band + 2));
  for (int l = in.first_step; l <= in.last_step; ++l) {
    const ProbeModel::Call& call = probe.calls[l - in.first_step];
    const float wl = wavelength_of_step(l);
    EXPECT_EQ(call.dir.hi(), 1);
    EXPECT_EQ(call.wavelength, wl) << l;
    EXPECT_TRUE(call.wants_components);
    EXPECT_EQ(out.brdf_obs_spectrum(l), wl) << l;
    EXPECT_EQ(out.foam(l), wl);
    EXPECT_EQ(out.water(l), 2 * wl);
    EXPECT_EQ(out.glint(l), 3 * wl);
  }
  // Steps 120 and 162, just outside the band, catch an off-by-one at either end.
  EXPECT_EQ(out.brdf_obs_spectrum(in.first_step - 1), 0.0f);
  EXPECT_EQ(out.brdf_obs_spectrum(in.last_step + 1), 0.0f);
  expect_grid_call(probe.calls[n_band], 0.7f, 0.9f, 2.0f, in.wl_eq);
  expect_grid_call(probe.calls[n_band + 1], 0.9f, 0.7f, 6.2831855f - 2.0f, in.wl_eq);
  EXPECT_EQ(probe.albedo_wavelengths, std::vector<float>{in.wl_eq});
}

// Every analytic model fills its grids by the contract: rows 1..24 at
// rel_azimuth + az(k), row 25 at rel_azimuth alone, equal to the observation
// value in every column of the sun grid.
TEST(BrdfProducts, AnalyticModelsFollowTheGridContract) {
  const auto& grids = startup_grids();
  BrdfParams p;
  p.hapke_om = 0.5f, p.hapke_af = 0.1f, p.hapke_s0 = 0.4f, p.hapke_h = 0.06f;
  p.k0 = 0.1f, p.k1 = 0.02f, p.k2 = 0.3f;
  p.walt_a = 0.01f, p.walt_ap = 0.02f, p.walt_b = -0.03f, p.walt_om = 0.2f;
  p.par1 = 0.8f, p.par2 = 0.3f;
  p.rho0 = 0.1f, p.rahman_af = -0.1f, p.xk = 0.8f;
  p.p1 = 0.2f, p.p2 = 0.1f, p.p3 = 0.02f;
  const float mu_s = 0.75f, mu_v = 0.55f, rel = 2.2f;
  for (int code : {1, 3, 4, 5, 8, 10}) {
    BrdfInputs in = geometry(mu_s, mu_v, rel);
    in.brdf_model = code;
    const BrdfProducts out = brdf_products(in, p, grids.dir_grid, grids.az_grid,
                                           grids.user_grid_cos, grids.user_grid_az);
    const auto model = make_brdf_model(code, p, 0.0f);
    const float obs = out.brdf_obs_spectrum(in.first_step);
    // brdf_at evaluates at 0.55 while geometry() sets wl_eq to 0.6125, so exact equality here also
    // needs a result that does not vary with wavelength.
    EXPECT_EQ(obs, brdf_at(*model, mu_s, mu_v, rel)) << code;
    EXPECT_EQ(out.brdf_obs_spectrum(in.last_step), obs) << code;
    EXPECT_EQ(out.brdf_albedo, model->albedo(0.55f)) << code;
    for (int k = 1; k <= 49; ++k) {
      EXPECT_EQ(out.brdf_sun_grid(25, k), obs) << code << " column " << k;
      EXPECT_EQ(out.brdf_view_grid(25, k), brdf_at(*model, mu_v, mu_s, 6.2831855f - rel))
          << code << " column " << k;
      for (int j = 1; j <= 24; ++j) {
        const float az = grids.az_grid(k);
        const float dir = grids.dir_grid(j);
        ASSERT_EQ(out.brdf_sun_grid(j, k), brdf_at(*model, mu_s, dir, rel + az))
            << code << " row " << j << " column " << k;
        // The azimuth is summed left to right, (2 pi - rel) + az, and is not reduced to one turn.
        // Another grouping could round differently and break the exact comparison.
        ASSERT_EQ(out.brdf_view_grid(j, k), brdf_at(*model, mu_v, dir, 6.2831855f - rel + az))
            << code << " row " << j << " column " << k;
      }
    }
  }
}

// Takes plain function pointers, so only lambdas without captures can be passed. The tables are
// sampled at the same nodes that the tests later hand to brdf_products.
BrdfParams user_tables(float (*sun)(float mu, float az), float (*view)(float mu, float az)) {
  const auto& grids = startup_grids();
  BrdfParams p;
  for (int i = 1; i <= 10; ++i) {
    for (int k = 1; k <= 13; ++k) {
      p.user_brdf_sun(i, k) = sun(grids.user_grid_cos(i), grids.user_grid_az(k));
      p.user_brdf_view(i, k) = view(grids.user_grid_cos(i), grids.user_grid_az(k));
    }
  }
  // Both values differ from the constants 0.3 and 0.7 used in the next test, so an output shows
  // whether it came from here or from a table.
  p.brdf_obs = 0.45f;
  p.brdf_albedo = 0.2f;
  return p;
}

TEST(BrdfProducts, ConstantUserTablesGiveThatConstantEverywhere) {
  const auto& grids = startup_grids();
  const BrdfParams p =
      user_tables([](float, float) { return 0.3f; }, [](float, float) { return 0.7f; });
  for (const BrdfInputs& in : {geometry(0.8f, 0.6f, 0.0f), geometry(0.3f, 0.95f, 4.0f)}) {
    const BrdfProducts out = brdf_products(in, p, grids.dir_grid, grids.az_grid,
                                           grids.user_grid_cos, grids.user_grid_az);
    for (int k = 1; k <= 49; ++k) {
      for (int j = 1; j <= 25; ++j) {
        // Entry (25, 1) of the sun grid is left out because it holds brdf_obs, checked after the
        // loops. The view grid has no such exception.
        if (j < 25 || k > 1) {
          EXPECT_FLOAT_EQ(out.brdf_sun_grid(j, k), 0.3f) << j << " " << k;
        }
        EXPECT_FLOAT_EQ(out.brdf_view_grid(j, k), 0.7f) << j << " " << k;
      }
    }
    EXPECT_EQ(out.brdf_sun_grid(25, 1), 0.45f);
    for (int l = 1; l <= n_steps; ++l) {
      const bool in_band = l >= in.first_step && l <= in.last_step;
      EXPECT_EQ(out.brdf_obs_spectrum(l), in_band ? 0.45f : 0.0f) << l;
    }
    EXPECT_EQ(out.brdf_albedo, 0.2f);
  }
}

// A table bilinear in cosine and azimuth is reproduced exactly by the
// splines, which reveals the coordinates of each entry: the cosine of its row
// (dir(25) = mu_v for the sun grid, mu_s for the view grid, extrapolated below
// cos 85 degrees) and the Gauss azimuth itself, without rel_azimuth.
TEST(BrdfProducts, UserTablesAreInterpolatedAtTheRowCosineAndTheGaussAzimuth) {
  const auto& grids = startup_grids();
  // The slopes make a wrong coordinate visible: at mu = 0.6, an azimuth shifted by the rel_azimuth
  // of 1 would change the value by 0.03 + 0.06 = 0.09, far above the 1e-5 tolerance.
  constexpr auto sun = [](float mu, float az) {
    return 0.2f + 0.5f * mu + 0.03f * az + 0.1f * mu * az;
  };
  constexpr auto view = [](float mu, float az) { return 0.6f - 0.2f * mu + 0.01f * az; };
  const BrdfParams p = user_tables(sun, view);
  const float mu_s = 0.8f, mu_v = 0.6f;
  const BrdfProducts out = brdf_products(geometry(mu_s, mu_v, 1.0f), p, grids.dir_grid,
                                         grids.az_grid, grids.user_grid_cos, grids.user_grid_az);
  for (int k = 1; k <= 49; ++k) {
    const float az = grids.az_grid(k);
    for (int j = 1; j <= 24; ++j) {
      EXPECT_NEAR(out.brdf_sun_grid(j, k), sun(grids.dir_grid(j), az), 1e-5f) << j << " " << k;
      EXPECT_NEAR(out.brdf_view_grid(j, k), view(grids.dir_grid(j), az), 1e-5f) << j << " " << k;
    }
    if (k > 1) {
      EXPECT_NEAR(out.brdf_sun_grid(25, k), sun(mu_v, az), 1e-5f) << k;
    }
    EXPECT_NEAR(out.brdf_view_grid(25, k), view(mu_s, az), 1e-5f) << k;
  }
  EXPECT_EQ(out.brdf_sun_grid(25, 1), p.brdf_obs);
}

TEST(MakeBrdfModel, CodesWithoutAModelAreRejected) {
  const BrdfParams p;
  for (int code : {-1, 0, 11}) {
    EXPECT_THROW(make_brdf_model(code, p, 0.0f), std::invalid_argument) << code;
  }
  // Default parameters suffice because the models are only built and asked for spectral(); neither
  // brdf nor albedo runs.
  for (int code : {1, 2, 3, 4, 5, 7, 8, 10}) EXPECT_FALSE(make_brdf_model(code, p, 0.0f)->spectral());
}

}  // namespace
}  // namespace dov

#include "surface/brdf_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "util/gauss.h"
#include "surface/brdf_table.h"
#include "surface/model_products.h"
#include "tests/surface/brdf_test_support.h"
#include "util/constants.h"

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

// A sky row of the view grid: incident cosine dir_grid(j), the view direction
// in both rows, the relative azimuths rel_azimuth - az_grid(k) (brought into
// [0, 2 pi]) with an offset of 0.
void expect_sky_row_call(const ProbeModel::Call& call, int j, float mu_v, float rel_azimuth,
                         float wl_eq) {
  const auto& grids = startup_grids();
  ASSERT_EQ(call.dir.lo(), -2);
  ASSERT_EQ(call.dir.hi(), 2);
  EXPECT_EQ(call.dir(0), grids.dir_grid(j)) << j;
  EXPECT_EQ(call.dir(1), mu_v);
  EXPECT_EQ(call.dir(2), mu_v);
  EXPECT_EQ(call.dir(-2), 0.0f);
  ASSERT_EQ(call.az.hi(), 49);
  for (int k = 1; k <= 49; ++k) {
    float phi = rel_azimuth - grids.az_grid(k);
    if (phi < 0.0f) phi += 6.2831855f;
    EXPECT_EQ(call.az(k), phi) << k;
    EXPECT_GE(call.az(k), 0.0f) << k;
    EXPECT_LE(call.az(k), 6.2831855f) << k;
  }
  EXPECT_EQ(call.wavelength, wl_eq);
  EXPECT_FALSE(call.wants_components);
}

// The observation call with the directions exchanged (row 25 of the view
// grid): 2 pi - rel_azimuth (6.2831855, not 0, for a zero relative azimuth).
void expect_exchanged_call(const ProbeModel::Call& call, float mu_s, float mu_v, float rel_azimuth,
                           float wl_eq) {
  ASSERT_EQ(call.dir.hi(), 1);
  EXPECT_EQ(call.dir(-1), 6.2831855f - rel_azimuth);
  EXPECT_EQ(call.dir(0), mu_v);
  EXPECT_EQ(call.dir(1), mu_s);
  EXPECT_EQ(call.wavelength, wl_eq);
  EXPECT_FALSE(call.wants_components);
}

// Observation call, sun grid, the 24 sky rows of the view grid, its row 25,
// then the albedo.
TEST(ModelBrdfProducts, CallingOrderAndGeometrySlots) {
  const auto& grids = startup_grids();
  for (float rel_azimuth : {0.0f, 1.0f}) {
    const ProbeModel probe(false);
    const BrdfInputs in = geometry(0.8f, 0.6f, rel_azimuth);
    const BrdfProducts out = model_brdf_products(probe, in, grids.dir_grid, grids.az_grid);

    ASSERT_EQ(probe.calls.size(), 27u);
    const ProbeModel::Call& obs = probe.calls[0];
    ASSERT_EQ(obs.dir.lo(), -1);
    ASSERT_EQ(obs.dir.hi(), 1);
    EXPECT_EQ(obs.dir(-1), rel_azimuth);
    EXPECT_EQ(obs.dir(0), 0.8f);
    EXPECT_EQ(obs.dir(1), 0.6f);
    EXPECT_EQ(obs.az.hi(), 1);
    expect_grid_call(probe.calls[1], 0.8f, 0.6f, rel_azimuth, in.wl_eq);
    for (int j = 1; j <= 24; ++j) {
      expect_sky_row_call(probe.calls[1 + j], j, 0.6f, rel_azimuth, in.wl_eq);
    }
    expect_exchanged_call(probe.calls[26], 0.8f, 0.6f, rel_azimuth, in.wl_eq);
    EXPECT_EQ(probe.albedo_wavelengths, std::vector<float>{in.wl_eq});
    EXPECT_EQ(out.brdf_albedo, 0.125f);

    for (int l = 1; l <= n_steps; ++l) {
      const bool in_band = l >= in.first_step && l <= in.last_step;
      EXPECT_EQ(out.brdf_obs_spectrum(l), in_band ? rel_azimuth + 1.0f : 0.0f) << l;
      EXPECT_EQ(out.foam(l) + out.water(l) + out.glint(l), 0.0f) << l;
    }
    for (int k = 1; k <= 49; ++k) {
      EXPECT_EQ(out.brdf_sun_grid(25, k), rel_azimuth + 1.0f) << k;
      EXPECT_EQ(out.brdf_view_grid(25, k), 6.2831855f - rel_azimuth + 1.0f) << k;
      for (int j = 1; j <= 24; ++j) {
        ASSERT_EQ(out.brdf_view_grid(j, k), probe.calls[1 + j].az(k) + 1.0f) << j << " " << k;
      }
    }
  }
}

// The sky rows by a twin of the model when one is given: the model makes the
// observation, sun-grid and row-25 calls and the albedo only.
TEST(ModelBrdfProducts, SkyRowsComeFromTheTwinWhenGiven) {
  const auto& grids = startup_grids();
  const ProbeModel probe(false), twin(false);
  const BrdfInputs in = geometry(0.8f, 0.6f, 1.0f);
  model_brdf_products(probe, in, grids.dir_grid, grids.az_grid, &twin);
  ASSERT_EQ(probe.calls.size(), 3u);
  expect_grid_call(probe.calls[1], 0.8f, 0.6f, 1.0f, in.wl_eq);
  expect_exchanged_call(probe.calls[2], 0.8f, 0.6f, 1.0f, in.wl_eq);
  ASSERT_EQ(twin.calls.size(), 24u);
  for (int j = 1; j <= 24; ++j) expect_sky_row_call(twin.calls[j - 1], j, 0.6f, 1.0f, in.wl_eq);
  EXPECT_TRUE(twin.albedo_wavelengths.empty());
}

TEST(ModelBrdfProducts, SpectralModelIsCalledAtEveryStepOfTheBand) {
  const auto& grids = startup_grids();
  const ProbeModel probe(true);
  const BrdfInputs in = geometry(0.7f, 0.9f, 2.0f);
  const BrdfProducts out = model_brdf_products(probe, in, grids.dir_grid, grids.az_grid);

  const int n_band = in.last_step - in.first_step + 1;
  ASSERT_EQ(probe.calls.size(), static_cast<size_t>(n_band + 26));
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
  EXPECT_EQ(out.brdf_obs_spectrum(in.first_step - 1), 0.0f);
  EXPECT_EQ(out.brdf_obs_spectrum(in.last_step + 1), 0.0f);
  expect_grid_call(probe.calls[n_band], 0.7f, 0.9f, 2.0f, in.wl_eq);
  for (int j = 1; j <= 24; ++j) {
    expect_sky_row_call(probe.calls[n_band + j], j, 0.9f, 2.0f, in.wl_eq);
  }
  expect_exchanged_call(probe.calls[n_band + 25], 0.7f, 0.9f, 2.0f, in.wl_eq);
  EXPECT_EQ(probe.albedo_wavelengths, std::vector<float>{in.wl_eq});
}

// Every analytic model fills its sun grid by the contract: rows 1..24 at
// rel_azimuth + az(k), row 25 at rel_azimuth alone, equal to the observation
// value in every column; its view grid holds the light from cosine
// dir_grid(j) at relative azimuth rel_azimuth - az(k) into the view
// direction, and in row 25 the observation with the directions exchanged.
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
        float phi = rel - az;
        if (phi < 0.0f) phi += 6.2831855f;
        ASSERT_EQ(out.brdf_view_grid(j, k), brdf_at(*model, dir, mu_v, phi))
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
// cos 85 degrees) and the relative azimuth of the models, brought into 0 .. 2
// pi: rel_azimuth + az(k) for the sun grid, rel_azimuth - az(k) for the view
// grid, rel_azimuth alone in row 25.
TEST(BrdfProducts, UserTablesAreInterpolatedAtTheModelsDirections) {
  const auto& grids = startup_grids();
  constexpr auto sun = [](float mu, float az) {
    return 0.2f + 0.5f * mu + 0.03f * az + 0.1f * mu * az;
  };
  constexpr auto view = [](float mu, float az) { return 0.6f - 0.2f * mu + 0.01f * az; };
  const BrdfParams p = user_tables(sun, view);
  const float mu_s = 0.8f, mu_v = 0.6f;
  for (float rel : {1.0f, 5.0f}) {
    const BrdfProducts out = brdf_products(geometry(mu_s, mu_v, rel), p, grids.dir_grid,
                                           grids.az_grid, grids.user_grid_cos, grids.user_grid_az);
    for (int k = 1; k <= 49; ++k) {
      const float az = grids.az_grid(k);
      float sun_phi = rel + az, view_phi = rel - az;
      if (sun_phi > 6.2831855f) sun_phi -= 6.2831855f;
      if (view_phi < 0.0f) view_phi += 6.2831855f;
      for (int j = 1; j <= 24; ++j) {
        const float mu = grids.dir_grid(j);
        EXPECT_NEAR(out.brdf_sun_grid(j, k), sun(mu, sun_phi), 1e-5f) << j << " " << k;
        EXPECT_NEAR(out.brdf_view_grid(j, k), view(mu, view_phi), 1e-5f) << j << " " << k;
      }
      if (k > 1) {
        EXPECT_NEAR(out.brdf_sun_grid(25, k), sun(mu_v, rel), 1e-5f) << k;
      }
      EXPECT_NEAR(out.brdf_view_grid(25, k), view(mu_s, rel), 1e-5f) << k;
    }
    EXPECT_EQ(out.brdf_sun_grid(25, 1), p.brdf_obs);
  }
}

TEST(MakeBrdfModel, CodesWithoutAModelAreRejected) {
  const BrdfParams p;
  for (int code : {-1, 0, 11}) {
    EXPECT_THROW(make_brdf_model(code, p, 0.0f), std::invalid_argument) << code;
  }
  for (int code : {1, 2, 3, 4, 5, 7, 8, 10})
    EXPECT_FALSE(make_brdf_model(code, p, 0.0f)->spectral());
}

// ---- the sky's light reflected into the view direction -------------------

// Sky radiances at the ground, by the cosine mu of the direction the light
// comes from and its azimuth psi from the sun's (symmetric about the sun's
// vertical, as the solver's sky of the sun's beam).
using Sky = double (*)(double mu, double psi);
double uniform_sky(double, double) { return 1.0; }
double bright_toward_the_sun(double mu, double psi) {
  return (1.0 + 0.8 * std::cos(psi)) * (1.5 - mu);
}

struct SkyCase {
  const char* name;
  int code;
  BrdfParams p;
  float wind_rel_azimuth;  // degrees
  float mu_s, mu_v, rel_azimuth;
};

std::vector<SkyCase> sky_cases() {
  BrdfParams vers;  // a canopy with its hot spot: not reciprocal
  vers.vers_options(1) = 1, vers.vers_options(2) = 1, vers.vers_options(3) = 1;
  vers.vers_options(4) = 1, vers.vers_options(5) = 1;
  vers.vers_struct(1) = 1.5f, vers.vers_struct(2) = 0.2f, vers.vers_struct(3) = 0.1f;
  vers.vers_optics(1) = 0.9f, vers.vers_optics(2) = 0.1f;
  BrdfParams ocean;  // its wind 60 degrees from the sun
  ocean.wind_speed = 10.0f, ocean.wind_azimuth = 60.0f, ocean.salinity = 34.3f;
  ocean.pigment = 0.3f;
  BrdfParams hapke;  // reciprocal
  hapke.hapke_om = 0.101f, hapke.hapke_af = 0.051f, hapke.hapke_s0 = 0.4f, hapke.hapke_h = 0.2f;
  const float c60 = std::cos(60.0f * deg_to_rad), c20 = std::cos(20.0f * deg_to_rad);
  const float c40 = std::cos(40.0f * deg_to_rad), c35 = std::cos(35.0f * deg_to_rad);
  const float c50 = std::cos(50.0f * deg_to_rad), c30 = std::cos(30.0f * deg_to_rad);
  return {{"Pinty-Verstraete", 2, vers, 0.0f, c60, c20, 270.0f * deg_to_rad},
          {"ocean", 6, ocean, -60.0f, c40, c35, 100.0f * deg_to_rad},
          {"Hapke", 1, hapke, 0.0f, c50, c30, 120.0f * deg_to_rad}};
}

// The mean BRDF of the sky's light into the view direction, by the model
// itself at every direction of a fine rule over the sky (64 Gauss cosines,
// 720 azimuths): light from azimuth psi beyond the sun's meets the view
// direction at the relative azimuth rel_azimuth + psi, and the ocean's wind
// is referred to that light's direction.
double direct_sky_mean(const SkyCase& c, Sky sky, float wavelength) {
  OffsetArray<float, 1, 64> mu, w;
  gauss(0.0f, 1.0f, mu, w, 64);
  double sum = 0.0, norm = 0.0;
  constexpr int n_psi = 720;
  for (int a = 0; a < n_psi; ++a) {
    const double psi = (a + 0.5) * 2.0 * 3.141592653589793 / n_psi;
    const auto model =
        make_brdf_model(c.code, c.p, c.wind_rel_azimuth + static_cast<float>(psi) / deg_to_rad);
    float phi = c.rel_azimuth + static_cast<float>(psi);
    if (phi > two_pi) phi -= two_pi;
    for (int z = 1; z <= 64; ++z) {
      const double l = sky(mu(z), psi) * mu(z) * w(z);
      sum += l * brdf_at(*model, mu(z), c.mu_v, phi, wavelength);
      norm += l;
    }
  }
  return sum / norm;
}

// The same mean from the run's products: the sky on the run's grid coupled
// with the view grid.
double grid_sky_mean(const BrdfProducts& out, Sky sky) {
  const auto& grids = startup_grids();
  DynOffsetArray2<float> field(-half_count, half_count, 1, az_count);
  for (int k = 1; k <= az_count; ++k) {
    for (int j = 1; j <= half_count - 1; ++j) {
      field(-j, k) = static_cast<float>(sky(grids.dir_grid(j), grids.az_grid(k)));
    }
  }
  const SkyCoupling s =
      sky_coupling(field, out.brdf_view_grid, grids.dir_grid, grids.cos_weights, grids.az_weights);
  return s.coupling_sum / s.norm_sum;
}

// The ocean's wind is given from the sun (solar azimuth - wind azimuth): for
// the light of column k, which arrives az_grid(k) short of the sun's azimuth,
// it is that less az_grid(k).
TEST(BrdfProducts, TheOceansWindIsReferredToTheDirectionOfEachSkyLight) {
  const auto& grids = startup_grids();
  const SkyCase c = sky_cases()[1];
  BrdfInputs in = geometry(c.mu_s, c.mu_v, c.rel_azimuth);
  in.brdf_model = 6;
  in.wind_rel_azimuth = c.wind_rel_azimuth;
  in.wl_eq = 0.55f;  // with the water body and its transmittances
  const BrdfProducts out = brdf_products(in, c.p, grids.dir_grid, grids.az_grid,
                                         grids.user_grid_cos, grids.user_grid_az);
  for (int k : {1, 13, 30, 49}) {
    const float az = grids.az_grid(k);
    const auto turned = make_brdf_model(6, c.p, c.wind_rel_azimuth - az / deg_to_rad);
    float phi = c.rel_azimuth - az;
    if (phi < 0.0f) phi += two_pi;
    for (int j : {1, 10, 24}) {
      EXPECT_EQ(out.brdf_view_grid(j, k), brdf_at(*turned, grids.dir_grid(j), c.mu_v, phi, 0.55f))
          << j << " " << k;
    }
  }
}

// With the directions exchanged (the reciprocal geometry) the Pinty-Verstraete
// canopy gave 0.4156 for 0.3846 under a uniform sky, and the ocean with its
// wind referred to the sun 4.9 % too little under the sky brighter toward the
// sun; the grid's mean is within 5e-4 of the direct one.
TEST(SkyCoupling, MatchesADirectIntegrationOfTheModelOverTheSky) {
  const auto& grids = startup_grids();
  for (const SkyCase& c : sky_cases()) {
    BrdfInputs in = geometry(c.mu_s, c.mu_v, c.rel_azimuth);
    in.brdf_model = c.code;
    in.wind_rel_azimuth = c.wind_rel_azimuth;
    in.wl_eq = 0.85f;
    const BrdfProducts out = brdf_products(in, c.p, grids.dir_grid, grids.az_grid,
                                           grids.user_grid_cos, grids.user_grid_az);
    for (Sky sky : {uniform_sky, bright_toward_the_sun}) {
      const double direct = direct_sky_mean(c, sky, in.wl_eq);
      const double grid = grid_sky_mean(out, sky);
      EXPECT_NEAR(grid, direct, 1e-3 * direct) << c.name;
    }
  }
}

}  // namespace
}  // namespace dov

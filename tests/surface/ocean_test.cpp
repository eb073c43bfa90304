#include "surface/ocean.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "util/gauss.h"
#include "surface/ocean_glint.h"
#include "surface/ocean_water.h"
#include "util/grids.h"

namespace dov {
namespace {

constexpr double deg = M_PI / 180.0;

// Textbook Fresnel reflectance of unpolarized light on a non-absorbing
// medium of index n at incidence angle chi (radians).
double textbook_fresnel(double n, double chi) {
  const double c = std::cos(chi);
  const double ct = std::sqrt(1.0 - std::pow(std::sin(chi) / n, 2));
  const double rs = (c - n * ct) / (c + n * ct);
  const double rp = (n * c - ct) / (n * c + ct);
  return (rs * rs + rp * rp) / 2.0;
}

TEST(Fresnel, NormalIncidenceIsTheSquaredIndexContrast) {
  for (float n : {1.0f, 1.2f, 1.333f, 1.5f, 2.0f}) {
    const double expected = std::pow((n - 1.0) / (n + 1.0), 2);
    EXPECT_NEAR(fresnel(n, 0.0f, 1.0f, 0.0f), expected, 1e-6) << n;
  }
}

TEST(Fresnel, AbsorbingMediumAtNormalIncidence) {
  // Both polarizations reflect ((n - 1)^2 + k^2) / ((n + 1)^2 + k^2); water at
  // 2.95 um (k = 0.298) reflects 3.3 %, not more.
  for (const auto& [n, k] :
       {std::pair{1.292f, 0.298f}, std::pair{1.142f, 0.115f}, std::pair{1.5f, 1.0f}}) {
    const double expected = ((n - 1.0) * (n - 1.0) + k * k) / ((n + 1.0) * (n + 1.0) + k * k);
    EXPECT_NEAR(fresnel(n, k, 1.0f, 0.0f), expected, 1e-6) << n << " " << k;
  }
}

TEST(Fresnel, ObliqueIncidenceOnANonAbsorbingMediumIsTheTextbookValue) {
  for (double chi_deg : {20.0, 45.0, 53.1, 70.0, 85.0}) {  // 53.1: near Brewster for 1.333
    const double chi = chi_deg * deg;
    const float r =
        fresnel(1.333f, 0.0f, static_cast<float>(std::cos(chi)), static_cast<float>(std::sin(chi)));
    EXPECT_NEAR(r, textbook_fresnel(1.333, chi), 2e-6) << chi_deg;
  }
}

TEST(Sunglint, LightWindPeaksAtTheSpecularDirection) {
  // Scan the outgoing hemisphere on a 1 degree grid; the specular direction
  // has tv = ts and relative azimuth 180 degrees.
  for (float wind_azimuth : {0.0f, 90.0f}) {
    for (float ts : {10.0f, 20.0f, 30.0f}) {
      float best = -1.0f, best_tv = 0.0f, best_phi = 0.0f;
      for (int tv = 0; tv <= 80; ++tv) {
        for (int phi = 0; phi < 360; ++phi) {
          const float g = sunglint(1.0f, 1.34f, 0.0f, wind_azimuth, ts, static_cast<float>(tv),
                                   static_cast<float>(phi));
          if (g > best) {
            best = g;
            best_tv = static_cast<float>(tv);
            best_phi = static_cast<float>(phi);
          }
        }
      }
      EXPECT_NEAR(best_tv, ts, 1.0f) << ts << " " << wind_azimuth;
      EXPECT_NEAR(best_phi, 180.0f, 1.0f) << ts << " " << wind_azimuth;
    }
  }
}

TEST(Sunglint, SpecularValueIsTheCoxMunkPeak) {
  // Zero facet slope: the Gram-Charlier factor is 1 + 3 C40/24 + 3 C04/24 +
  // C22/4 = 1.10875 and the BRDF is R(ts) x 1.10875 / (8 sigma_u sigma_c cos^2 ts).
  for (float wind : {1.0f, 7.0f}) {
    for (float ts : {0.0f, 40.0f}) {
      const double sigma_c = std::sqrt(0.003 + 0.00192 * wind);
      const double sigma_u = std::sqrt(0.00316 * wind);
      const double c = std::cos(ts * deg);
      const double expected =
          textbook_fresnel(1.34, ts * deg) * 1.10875 / (8 * sigma_u * sigma_c * c * c);
      EXPECT_NEAR(sunglint(wind, 1.34f, 0.0f, 25.0f, ts, ts, 180.0f), expected, 2e-5 * expected)
          << wind << " " << ts;
    }
  }
}

TEST(Sunglint, MirrorSymmetricWithTheWindInThePrincipalPlaneAndNarrowerInLightWind) {
  for (float wind_azimuth : {0.0f, 180.0f}) {
    for (float phi : {10.0f, 60.0f, 135.0f}) {
      const float a = sunglint(6.0f, 1.34f, 0.0f, wind_azimuth, 35.0f, 50.0f, 180.0f - phi);
      const float b = sunglint(6.0f, 1.34f, 0.0f, wind_azimuth, 35.0f, 50.0f, 180.0f + phi);
      EXPECT_NEAR(a, b, 1e-5f * a) << phi;
    }
  }
  // Specular peak over the point 15 degrees further from the sun.
  const auto contrast = [](float wind) {
    return sunglint(wind, 1.34f, 0.0f, 0.0f, 30.0f, 30.0f, 180.0f) /
           sunglint(wind, 1.34f, 0.0f, 0.0f, 30.0f, 45.0f, 180.0f);
  };
  EXPECT_GT(contrast(1.0f), contrast(5.0f));
  EXPECT_GT(contrast(5.0f), contrast(15.0f));
}

TEST(Indwat, ReproducesTheReferenceRowsOfPureWater) {
  struct Row {
    float wl, n, k;
  };
  for (const Row& r :
       {Row{0.25f, 1.362f, 3.35e-8f}, Row{0.5f, 1.335f, 1.0e-9f}, Row{1.0f, 1.327f, 2.89e-6f},
        Row{2.0f, 1.306f, 1.1e-3f}, Row{2.8f, 1.142f, 0.115f}, Row{2.95f, 1.292f, 0.298f},
        Row{4.0f, 1.351f, 4.6e-3f}}) {
    const WaterIndex w = indwat(r.wl, 0.0f);
    EXPECT_FLOAT_EQ(w.n, r.n) << r.wl;
    EXPECT_FLOAT_EQ(w.k, r.k) << r.wl;
  }
}

TEST(Indwat, SeaSaltRaisesOnlyTheRealPart) {
  for (float wl : {0.4f, 1.61f, 3.97f}) {
    const WaterIndex pure = indwat(wl, 0.0f), sea = indwat(wl, 34.3f);
    EXPECT_NEAR(sea.n - pure.n, 0.006f, 1e-6f) << wl;
    EXPECT_EQ(sea.k, pure.k) << wl;
  }
}

TEST(Morcasiwat, NoWaterBodyReflectanceOutsideTheVisibleTable) {
  for (float wl : {0.25f, 0.3975f, 0.7025f, 0.86f, 4.0f}) {
    EXPECT_EQ(morcasiwat(wl, 0.0f), 0.0f) << wl;
    EXPECT_EQ(morcasiwat(wl, 3.0f), 0.0f) << wl;
  }
  EXPECT_GT(morcasiwat(0.4f, 0.3f), 0.0f);
  EXPECT_GT(morcasiwat(0.7f, 0.3f), 0.0f);
}

// The fixed point of R = 0.33 bb (1 + 2.25 R) / (0.9 (1 - R) Kd): the smaller
// root of 0.9 Kd R^2 + (0.7425 bb - 0.9 Kd) R + 0.33 bb = 0.
double water_reflectance(double bb, double kd) {
  const double a = 0.9 * kd, b = 0.7425 * bb - 0.9 * kd, c = 0.33 * bb;
  return (-b - std::sqrt(b * b - 4 * a * c)) / (2 * a);
}

TEST(Morcasiwat, IsTheCaseOneFixedPointAtTheReferenceRows) {
  // (wavelength, Kw, bw, chi) of the reference rows. Pigment 0 reads Kw and
  // bw alone; pigment 1 mg/m3 adds chi to Kd and 0.30 (0.002 + 0.0055 / wl)
  // to bb.
  struct Row {
    float wl;
    double kw, bw, chi;
  };
  for (const Row& r : {Row{0.40f, 0.0209, 0.0076, 0.11}, Row{0.46f, 0.0173, 0.0041, 0.0896},
                       Row{0.55f, 0.064, 0.0019, 0.041}, Row{0.64f, 0.33, 0.0010, 0.044},
                       Row{0.70f, 0.65, 0.0007, 0.03}}) {
    const double clear = water_reflectance(0.5 * r.bw, r.kw);
    EXPECT_NEAR(morcasiwat(r.wl, 0.0f), clear, 2e-4 * clear) << r.wl;
    const double green =
        water_reflectance(0.5 * r.bw + 0.30 * (0.002 + 0.0055 / r.wl), r.kw + r.chi);
    EXPECT_NEAR(morcasiwat(r.wl, 1.0f), green, 2e-4 * green) << r.wl;
  }
  // A trace of pigment below 1e-4 mg/m3 is pure water.
  EXPECT_EQ(morcasiwat(0.49f, 5e-5f), morcasiwat(0.49f, 0.0f));
}

TEST(Foam, CoverageAndReflectanceStayInsideTheTable) {
  EXPECT_FLOAT_EQ(foam_fraction(1.0f), 2.95e-6f);
  EXPECT_NEAR(foam_fraction(10.0f), 2.95e-6 * std::pow(10.0, 3.52), 1e-7);
  EXPECT_FLOAT_EQ(foam_reflectance(0.25f), 0.22f);
  EXPECT_FLOAT_EQ(foam_reflectance(0.55f), 0.22f);
  // The last 2.5 nm step, 4.0 um, would index one entry past the table
  // (caught by the bounds checks of the sanitizer build); the clamped lookup
  // reads its last two entries, both 0.
  EXPECT_EQ(foam_reflectance(4.0f), 0.0f);
  EXPECT_EQ(foam_reflectance(3.9975f), 0.0f);
  // Between its entries (at 0.2, 0.3, ... 4.0 um) the reflectance lies
  // between the two that bracket the wavelength, at every 2.5 nm step.
  const float entries[39] = {0.22f, 0.22f, 0.22f,  0.22f,  0.22f,  0.22f, 0.215f, 0.21f,
                             0.2f,  0.19f, 0.175f, 0.155f, 0.13f,  0.08f, 0.1f,   0.105f,
                             0.1f,  0.08f, 0.045f, 0.055f, 0.065f, 0.06f, 0.055f, 0.04f};
  for (int l = 1; l <= 1501; ++l) {
    const float wl = 0.25f + static_cast<float>(l - 1) * 0.0025f;
    const int n = std::min(static_cast<int>((wl - 0.2f) / 0.1f), 37);
    const float lo = std::min(entries[n], entries[n + 1]),
                hi = std::max(entries[n], entries[n + 1]);
    EXPECT_GE(foam_reflectance(wl), lo - 1e-6f) << wl;
    EXPECT_LE(foam_reflectance(wl), hi + 1e-6f) << wl;
  }
  EXPECT_NEAR(foam_reflectance(1.45f), (0.13f + 0.08f) / 2.0f, 1e-6f);  // between 1.4 and 1.5 um
}

// The run's direction grid: the 48 Gauss cosines at +-1..+-24, the geometry
// in slots 0 and +-25; and the 49 Gauss azimuths.
struct Grids {
  BrdfDirGrid dir{-half_count, half_count};
  BrdfAzGrid az{1, az_count};
  Grids(float mu_s, float mu_v, float rel_azimuth) {
    OffsetArray<float, 1, 48> x, w;
    gauss(-1.0f, 1.0f, x, w, 48);
    for (int j = 1; j <= 24; ++j) {
      dir(-j) = x(j);
      dir(j) = x(49 - j);
    }
    BrdfAzGrid az_w(1, az_count);
    gauss(0.0f, 6.2831855f, az, az_w, az_count);
    dir(-half_count) = rel_azimuth;
    dir(0) = mu_s;
    dir(half_count) = mu_v;
  }
};

struct ObsCall {
  float brdf;
  OceanComponents parts;
};

ObsCall observe(const BrdfModel& ocean, float wl, float mu_s, float mu_v, float rel_azimuth) {
  BrdfDirGrid dir(-1, 1);
  BrdfAzGrid az(1, 1);
  BrdfTable table(-1, 1, 1, 1);
  dir(-1) = rel_azimuth;
  dir(0) = mu_s;
  dir(1) = mu_v;
  az(1) = 0.3f;  // not read by the last row
  ObsCall c;
  ocean.brdf(wl, dir, az, table, &c.parts);
  c.brdf = table(1, 1);
  return c;
}

TEST(Oceabrdf, LastRowOfTheSunGridIsTheObservationCallInEveryColumn) {
  const auto ocean = make_ocean_model(7.0f, 40.0f, 34.3f, 0.5f);
  const float mu_s = 0.8f, mu_v = 0.9f;
  for (float rel_azimuth : {0.0f, 2.5f, 6.2f}) {
    for (float wl : {0.45f, 0.86f}) {  // with and without the water body
      const Grids g(mu_s, mu_v, rel_azimuth);
      const float untouched = std::numeric_limits<float>::quiet_NaN();
      BrdfTable table(-half_count, half_count, 1, az_count, untouched);
      OceanComponents grid_parts;
      ocean->brdf(wl, g.dir, g.az, table, &grid_parts);
      const ObsCall obs = observe(*ocean, wl, mu_s, mu_v, rel_azimuth);
      for (int k = 1; k <= az_count; ++k) {
        EXPECT_EQ(table(half_count, k), obs.brdf) << wl << " " << rel_azimuth << " " << k;
        for (int j = 1; j < half_count; ++j) EXPECT_TRUE(std::isfinite(table(j, k)));
        for (int j = -half_count; j <= 0; ++j) EXPECT_TRUE(std::isnan(table(j, k)));
      }
      EXPECT_EQ(grid_parts.foam, obs.parts.foam);
      EXPECT_EQ(grid_parts.water, obs.parts.water);
      EXPECT_EQ(grid_parts.glint, obs.parts.glint);
    }
  }
}

TEST(Oceabrdf, ComponentsAddUpAndTheWaterBodyShowsOnlyInItsRange) {
  const auto ocean = make_ocean_model(5.0f, 0.0f, 34.3f, 0.1f);
  for (float wl : {0.3975f, 0.4f, 0.55f, 0.7f, 0.7025f, 1.6f}) {
    const ObsCall c = observe(*ocean, wl, 0.7f, 0.95f, 1.0f);
    EXPECT_NEAR(c.brdf, c.parts.foam + c.parts.glint + c.parts.water, 1e-7f) << wl;
    EXPECT_GT(c.parts.glint, 0.0f) << wl;
    if (wl >= 0.4f && wl <= 0.7f) {
      EXPECT_GT(c.parts.water, 0.0f) << wl;
    } else {
      EXPECT_EQ(c.parts.water, 0.0f) << wl;
    }
  }
}

TEST(Oceabrdf, WaterBodyLightCrossesTheCalmSurfaceTwice) {
  // At light wind the surface transmittances are those of a flat interface:
  // down at ts, and up at the refracted angle tw with relative index 1 / n;
  // the radiance leaving the water is diluted by n^2.
  const float wl = 0.45f, pigment = 0.1f, wind = 1.0f;
  const auto ocean = make_ocean_model(wind, 30.0f, 34.3f, pigment);
  const double n = indwat(wl, 34.3f).n, rw = morcasiwat(wl, pigment);
  const double foam = foam_fraction(wind) * foam_reflectance(wl);
  for (double ts : {20.0, 50.0}) {
    for (double tv : {10.0, 40.0}) {
      const double tw = std::asin(std::sin(tv * deg) / n);
      const double expected = rw / (1 - 0.485 * rw) / (n * n) *
                              (1 - textbook_fresnel(n, ts * deg)) *
                              (1 - textbook_fresnel(1 / n, tw)) * (1 - foam);
      const ObsCall c = observe(*ocean, wl, static_cast<float>(std::cos(ts * deg)),
                                static_cast<float>(std::cos(tv * deg)), 1.0f);
      EXPECT_NEAR(c.parts.water, expected, 3e-3 * expected) << ts << " " << tv;
    }
  }
}

TEST(OceanModel, DependsOnTheWavelength) {
  const auto ocean = make_ocean_model(5.0f, 30.0f, 34.3f, 0.1f);
  EXPECT_TRUE(ocean->spectral());
  const float wind = 5.0f, foam_cover = 2.95e-6f * std::pow(wind, 3.52f);
  const ObsCall blue = observe(*ocean, 0.45f, 0.8f, 0.9f, 0.5f);
  const ObsCall green = observe(*ocean, 0.55f, 0.8f, 0.9f, 0.5f);
  const ObsCall red = observe(*ocean, 0.65f, 0.8f, 0.9f, 0.5f);
  const ObsCall last = observe(*ocean, 4.0f, 0.8f, 0.9f, 0.5f);
  // Clear water is blue; whitecaps are white in the visible and dark at 4 um.
  EXPECT_GT(blue.parts.water, green.parts.water);
  EXPECT_GT(green.parts.water, red.parts.water);
  EXPECT_GT(blue.brdf, red.brdf);
  EXPECT_FLOAT_EQ(blue.parts.foam, foam_cover * 0.22f);
  EXPECT_FLOAT_EQ(red.parts.foam, foam_cover * 0.22f);
  EXPECT_EQ(last.parts.foam, 0.0f);
  EXPECT_TRUE(std::isfinite(last.brdf));
  // The water body brightens the blue sea over the near infrared.
  EXPECT_GT(ocean->albedo(0.45f), ocean->albedo(0.86f) + 0.01f);
}

TEST(Oceaalbe, LiesBetweenZeroAndOneForPhysicalSeas) {
  struct Sea {
    float wind, wind_azimuth, pigment, wl;
  };
  for (const Sea& s : {Sea{1.0f, 0.0f, 0.01f, 0.41f}, Sea{7.0f, 90.0f, 1.0f, 0.55f},
                       Sea{15.0f, -150.0f, 10.0f, 0.66f}, Sea{10.0f, 45.0f, 0.3f, 2.2f}}) {
    const float a = oceaalbe(s.wind, s.wind_azimuth, 34.3f, s.pigment, s.wl);
    EXPECT_GT(a, 0.0f) << s.wind << " " << s.wl;
    EXPECT_LT(a, 1.0f) << s.wind << " " << s.wl;
  }
}

TEST(Glitalbe, IsCloseToTheAlbedoOfAFlatInterface) {
  // Flat interface: 2 x integral of R(mu) mu dmu over the sun cosines. The
  // rough sea's coarse Simpson grids land 2 to 3 % below it.
  for (float n : {1.33f, 1.5f}) {
    double flat = 0.0;
    const int steps = 20000;
    for (int i = 0; i < steps; ++i) {
      const double mu = (i + 0.5) / steps;
      flat += 2.0 * textbook_fresnel(n, std::acos(mu)) * mu / steps;
    }
    EXPECT_NEAR(glitalbe(3.0f, n, 0.0f, 20.0f), flat, 0.035 * flat) << n;
  }
}

}  // namespace
}  // namespace dov

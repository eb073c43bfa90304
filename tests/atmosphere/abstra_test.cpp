#include "atmosphere/abstra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "atmosphere/altitude_cuts.h"
#include "atmosphere/profiles.h"

namespace dov {
namespace {

float step_wavelength(int l) { return 0.25f + static_cast<float>(l - 1) * 0.0025f; }

// One scene: profiles, inputs and a report stream that collects error lines.
struct Scene {
  DoviAtm atm;
  DoviPlanesim planesim;
  AbstraIn in;
  std::ostringstream out;
  Report report{out};
  DoviIer ier;

  explicit Scene(void (*load)(DoviAtm&) = us62, int atm_model = 6) {
    load(atm);
    in.atm_model = atm_model;
  }
  GasTransmittances at(float wavelength) {
    in.wavelength = wavelength;
    return abstra(in, atm, planesim, ier, report).t;
  }
};

// A plane 3 km above a target at 1.5 km.
void add_plane(Scene& s, int sensor_code) {
  pressure(s.atm, -1.5f);
  const PlaneCut cut = presplane(s.atm, s.planesim, 3.0f);
  s.in.sensor_code = sensor_code;
  s.in.plane_uh2o = cut.below.uh2o;
  s.in.plane_uo3 = cut.below.uo3;
  s.in.plane_ref_uh2o = cut.below.uh2o;
  s.in.plane_ref_uo3 = cut.below.uo3;
}

void expect_all_one(const GasTransmittances& t, const std::string& what) {
  for (int g = 0; g < n_gases; ++g) {
    EXPECT_EQ(t.gas[g].down, 1.0f) << what << " gas " << g;
    EXPECT_EQ(t.gas[g].up, 1.0f) << what << " gas " << g;
    EXPECT_EQ(t.gas[g].total, 1.0f) << what << " gas " << g;
  }
}

bool same_bits(const GasTransmittances& a, const GasTransmittances& b) {
  for (int g = 0; g < n_gases; ++g)
    if (std::memcmp(&a.gas[g], &b.gas[g], sizeof(PathTransmittances)) != 0) return false;
  return true;
}

TEST(Abstra, WavenumberIntervalAndFamily) {
  struct Case {
    float wl;
    int iv, family, row;
  } cases[] = {
      {4.0f, 2500, 1, 1},    {2.0f, 5000, 1, 251}, {10000.0f / 5062.0f, 5060, 2, 1},
      {0.94f, 10635, 4, 46}, {0.55f, 18180, 7, 0}, {10000.0f / 17855.0f, 17855, 6, 256},
  };
  for (const Case& c : cases) {
    const WavenumberInterval w = wavenumber_interval(c.wl);
    EXPECT_EQ(w.iv, c.iv) << c.wl;
    EXPECT_EQ(w.family, c.family) << c.wl;
    if (c.family <= band_families) {
      EXPECT_EQ(w.row, c.row) << c.wl;
    }
  }
}

TEST(Abstra, NoAbsorptionModelGivesOneEverywhereWithoutMessage) {
  Scene s(us62, 0);
  s.in.mu_s = 0.0f;  // not even looked at
  for (int l = 1; l <= 1501; l += 10) expect_all_one(s.at(step_wavelength(l)), "atm_model 0");
  EXPECT_EQ(s.ier.error_flag, 0);
  EXPECT_EQ(s.out.str(), "");
  EXPECT_FALSE(abstra(s.in, s.atm, s.planesim, s.ier, s.report).reference.has_value());
}

TEST(Abstra, ZeroCosineReportsAtEveryCallAndLeavesOne) {
  // The float cosine of 90 degrees is -4.4e-8, not 0.
  for (const float mu : {0.0f, std::cos(90.0f * 3.1415927f / 180.0f), -0.5f})
    for (bool sun : {true, false}) {
      Scene s;
      (sun ? s.in.mu_s : s.in.mu_v) = mu;
      s.in.wavelength = 1.38f;
      for (int call = 0; call < 3; ++call) {
        const AbstraOut o = abstra(s.in, s.atm, s.planesim, s.ier, s.report);
        expect_all_one(o.t, "zero cosine");
        EXPECT_FALSE(o.reference.has_value());
      }
      EXPECT_EQ(s.ier.error_flag, 1);
      const std::string line = std::string(zenith_angle_error) + "\n";
      EXPECT_EQ(s.out.str(), line + line + line);
    }
}

TEST(Abstra, ReferenceContentsAreSetWhenAbsorptionIsComputed) {
  Scene s(tropic, 1);
  s.in.wavelength = 0.55f;
  const AbstraOut o = abstra(s.in, s.atm, s.planesim, s.ier, s.report);
  ASSERT_TRUE(o.reference.has_value());
  EXPECT_EQ(o.reference->uh2o, 1.424f);
  EXPECT_EQ(o.reference->uo3, 0.344f);
}

// Ozone optical depth k W / mu per cm-atm, against k interpolated by hand
// from the table entries: 0.55 um (18182 cm-1) between entries 26 and 27,
// 0.45 um (22222 cm-1) between 47 and 48 (visible), 0.30 um (33333 cm-1)
// between 68 and 69 (ultraviolet); 0.40 um lies in the gap and gives 1.
// The US 1962 column is 0.344 cm-atm.
TEST(Abstra, OzoneTablesInTheVisibleAndUltraviolet) {
  struct Case {
    float wl, k;
  } cases[] = {
      {0.55f, 0.0828f + (26.90909f - 27.0f) * (0.0828f - 0.0924f)},
      {0.45f, 0.0031f + (47.11111f - 48.0f) * (0.0031f - 0.0032f)},
      {0.30f, 12.4f + (68.66667f - 69.0f) * (12.4f - 6.65f)},
  };
  for (const Case& c : cases) {
    Scene s;
    s.in.mu_s = 0.5f;
    s.in.mu_v = 0.8f;
    const GasTransmittances t = s.at(c.wl);
    const float w = 0.344f;
    EXPECT_NEAR(-std::log(t[Gas::ozone].down), c.k * w / 0.5f, 0.01f * c.k * w / 0.5f) << c.wl;
    EXPECT_NEAR(-std::log(t[Gas::ozone].up), c.k * w / 0.8f, 0.01f * c.k * w / 0.8f) << c.wl;
    const float tau_t = -std::log(t[Gas::ozone].total);
    EXPECT_NEAR(tau_t, -std::log(t[Gas::ozone].down) - std::log(t[Gas::ozone].up),
                1e-3f * tau_t + 1e-6f)
        << c.wl;
    for (int g = 0; g < n_gases; ++g) {
      if (g == static_cast<int>(Gas::ozone)) continue;
      EXPECT_EQ(t.gas[g].down, 1.0f) << c.wl << " gas " << g;
      EXPECT_EQ(t.gas[g].up, 1.0f) << c.wl << " gas " << g;
      EXPECT_EQ(t.gas[g].total, 1.0f) << c.wl << " gas " << g;
    }
  }
  Scene s(tropic, 1);
  expect_all_one(s.at(0.40f), "0.40 um");
}

// At 40000 cm-1 (0.25 um) the interpolation lands on entry 82 (294): its
// optical depth is 294 / k(0.30 um) times that at 0.30 um for the same column.
TEST(Abstra, QuarterMicrometreUsesEntry82) {
  Scene s(us62, 8);
  s.in.uh2o = 1.424f;
  s.in.uo3 = 0.05f;
  const float tau_025 = -std::log(s.at(0.25f)[Gas::ozone].down);
  const float tau_030 = -std::log(s.at(0.30f)[Gas::ozone].down);
  const float k_030 = 12.4f + (68.66667f - 69.0f) * (12.4f - 6.65f);
  EXPECT_NEAR(tau_025 / tau_030, 294.0f / k_030, 1e-4f * 294.0f / k_030);
}

// The 0.25 um optical depth of the US 1962 column (294 x 0.344 = 101) is
// clamped at 86, and no ozone transmittance of the band falls below exp(-86).
TEST(Abstra, OzoneOpticalDepthIsClampedAt86) {
  Scene s;
  const GasTransmittances t = s.at(0.25f);
  EXPECT_EQ(t[Gas::ozone].down, std::exp(-86.0f));
  EXPECT_EQ(t[Gas::ozone].up, std::exp(-86.0f));
  EXPECT_EQ(t[Gas::ozone].total, std::exp(-86.0f));
  Scene tro(tropic, 1);
  tro.in.mu_s = 0.1f;
  for (int l = 1; l <= 200; ++l) {
    const GasTransmittances u = tro.at(step_wavelength(l));
    EXPECT_GE(u[Gas::ozone].down, std::exp(-86.0f)) << l;
    EXPECT_GE(u[Gas::ozone].total, std::exp(-86.0f)) << l;
  }
}

TEST(Abstra, GroundLevelSensorTwoWayEqualsDownward) {
  for (float wl : {0.3f, 0.55f, 0.76f, 0.94f, 1.38f, 2.0f, 2.3f, 3.3f, 3.9f}) {
    Scene s(midsum, 2);
    s.in.sensor_code = 0;
    s.in.mu_v = 0.3f;
    const GasTransmittances t = s.at(wl);
    for (int g = 0; g < n_gases; ++g) {
      EXPECT_EQ(t.gas[g].up, 1.0f) << wl << " gas " << g;
      EXPECT_EQ(t.gas[g].total, t.gas[g].down) << wl << " gas " << g;
    }
  }
}

TEST(Abstra, UserContentsAtTheReferencesEqualUs62) {
  Scene us(us62, 6), user(us62, 8);
  user.in.uh2o = 1.424f;
  user.in.uo3 = 0.344f;
  for (int l = 1; l <= 1501; ++l)
    ASSERT_TRUE(same_bits(us.at(step_wavelength(l)), user.at(step_wavelength(l)))) << l;
}

// Reference values of the US 1962 vertical column: water vapour at
// 3500-3510 cm-1 (band model alone) transmits 0.0035; at 2500-2510 cm-1 the
// band transmits 0.99986 and the continuum (0.118 per g/cm2 at 2505 cm-1) acts
// on the 1.4234 g/cm2 column.
TEST(Abstra, Us62WaterVapourReferenceIntervals) {
  Scene s;
  EXPECT_NEAR(s.at(10000.0f / 3505.0f)[Gas::water_vapour].down, 0.0035f, 0.0001f);
  EXPECT_NEAR(s.at(10000.0f / 2505.0f)[Gas::water_vapour].down,
              0.99986f * std::exp(-0.118f * 1.4234f), 2e-5f);
}

// Sensor heights: satellite, ground level, a plane and a plane with scaled
// contents; with the whole-grid checks below.
std::vector<Scene*> scenes_of_all_kinds(std::vector<std::unique_ptr<Scene>>& keep) {
  auto add = [&](void (*load)(DoviAtm&), int model) {
    keep.push_back(std::make_unique<Scene>(load, model));
    return keep.back().get();
  };
  std::vector<Scene*> v;
  v.push_back(add(tropic, 1));
  Scene* g = add(subwin, 5);
  g->in.sensor_code = 0;
  v.push_back(g);
  Scene* p = add(midsum, 2);
  add_plane(*p, 2);
  v.push_back(p);
  Scene* p8 = add(us62, 8);
  p8->in.uh2o = 3.0f;
  p8->in.uo3 = 0.5f;
  add_plane(*p8, 8);
  p8->in.plane_uh2o = 1.0f;
  v.push_back(p8);
  for (Scene* s : v) {
    s->in.mu_s = 0.4f;
    s->in.mu_v = 0.9f;
  }
  return v;
}

TEST(Abstra, EveryTransmittanceLiesInZeroOne) {
  std::vector<std::unique_ptr<Scene>> keep;
  for (Scene* s : scenes_of_all_kinds(keep))
    for (int l = 1; l <= 1501; ++l) {
      const GasTransmittances t = s->at(step_wavelength(l));
      for (const PathTransmittances& x : t.gas)
        for (float v : {x.down, x.up, x.total}) {
          ASSERT_GE(v, 0.0f) << l;
          ASSERT_LE(v, 1.0f) << l;
        }
    }
}

// More air mass or more absorber never transmits more; the two-way path
// transmits no more than its weaker leg.
TEST(Abstra, TransmittanceDecreasesWithAirMassAndAbsorber) {
  Scene low(us62, 8), high(us62, 8);
  low.in.uh2o = 1.0f;
  low.in.uo3 = 0.3f;
  high.in.uh2o = 3.0f;
  high.in.uo3 = 0.45f;
  high.in.mu_s = 0.5f;
  for (int l = 1; l <= 1501; ++l) {
    const GasTransmittances a = low.at(step_wavelength(l));
    const GasTransmittances b = high.at(step_wavelength(l));
    for (int g = 0; g < n_gases; ++g) {
      ASSERT_LE(b.gas[g].down, a.gas[g].down) << l << " gas " << g;
      ASSERT_LE(b.gas[g].total, b.gas[g].down) << l << " gas " << g;
      ASSERT_LE(b.gas[g].total, b.gas[g].up) << l << " gas " << g;
    }
    if (a[Gas::water_vapour].down < 0.99f && a[Gas::water_vapour].down > 0.0f) {
      ASSERT_LT(b[Gas::water_vapour].down, a[Gas::water_vapour].down) << l;
    }
  }
}

// In the weak-line limit the optical depth is linear in the amount, so the
// two-way transmittance is the product of the sun and view paths; with the
// real column the square-root growth of saturated lines makes it larger.
TEST(Abstra, TwoWayIsTheProductOfBothPathsInTheWeakLimit) {
  Scene weak(us62, 8), real(us62, 8);
  weak.in.uh2o = 1e-6f;
  real.in.uh2o = 1.424f;
  weak.in.uo3 = real.in.uo3 = 0.344f;
  for (Scene* s : {&weak, &real}) {
    s->in.mu_s = 0.6f;
    s->in.mu_v = 0.8f;
  }
  for (float wl : {1.38f, 1.87f, 2.7f}) {
    const PathTransmittances w = weak.at(wl)[Gas::water_vapour];
    const float tau_t = -std::log(w.total);
    EXPECT_GT(tau_t, 1e-4f) << wl;
    EXPECT_NEAR(tau_t, -std::log(w.down) - std::log(w.up), 0.005f * tau_t) << wl;
    const PathTransmittances r = real.at(wl)[Gas::water_vapour];
    if (r.total > 0.0f) {
      EXPECT_GT(r.total, r.down * r.up) << wl;
    }
  }
}

// Weak-line limit exp(-c1 A) and strong-line limit exp(-sqrt(c1 c2 AP)) of
// both forms on the 3500-3510 cm-1 water row.
TEST(Abstra, GoodyAndMalkmusLimits) {
  const BandCoefficients c = wava1(101);
  const float c1 = c(1), c2 = c(2);
  const float a_weak = 1e-5f;
  for (float t : {goody(c, a_weak, a_weak), malkmus(c, a_weak, a_weak)})
    EXPECT_NEAR(-std::log(t), c1 * a_weak, 3e-3f * c1 * a_weak);
  const float a_strong = 100.0f, ap_strong = 1e-3f;
  for (float t : {goody(c, a_strong, ap_strong), malkmus(c, a_strong, ap_strong)})
    EXPECT_NEAR(-std::log(t), std::sqrt(c1 * c2 * ap_strong),
                1e-3f * std::sqrt(c1 * c2 * ap_strong));
  EXPECT_EQ(goody(c, 0.0f, 0.0f), 1.0f);
  EXPECT_EQ(malkmus(c, 0.0f, 0.0f), 1.0f);
  EXPECT_EQ(malkmus(BandCoefficients{}, 0.5f, 0.2f), 1.0f);
}

// Band-averaged downward water transmittance in the 0.94 um band
// (10400-10800 cm-1) at one air mass: most of the light absorbed in the
// tropics (4.1 g/cm2), much less in the subarctic winter (0.42 g/cm2).
TEST(Abstra, WaterBandAt094FollowsTheColumn) {
  auto band_mean = [](void (*load)(DoviAtm&), int model) {
    Scene s(load, model);
    float sum = 0.0f;
    int n = 0;
    for (int l = 1; l <= 1501; ++l) {
      const float wl = step_wavelength(l);
      const float wn = 10000.0f / wl;
      if (wn < 10400.0f || wn > 10800.0f) continue;
      sum += s.at(wl)[Gas::water_vapour].down;
      ++n;
    }
    EXPECT_GT(n, 10);
    return sum / static_cast<float>(n);
  };
  const float tropical = band_mean(tropic, 1);
  const float winter = band_mean(subwin, 5);
  EXPECT_LT(tropical, 0.4f);
  EXPECT_GT(winter, 0.6f);
}

// With scaled plane contents and a plane profile that holds no water vapour
// (a dry user profile), the factor plane_uh2o / 0 must not turn the view path
// into NaN: the path stays without water vapour.
TEST(Abstra, ZeroPlaneReferenceKeepsTheViewPathFinite) {
  Scene s(us62, 7);
  for (int k = 1; k <= n_levels; ++k) s.atm.h2o_density(k) = 0.0f;
  add_plane(s, 8);
  ASSERT_EQ(s.in.plane_ref_uh2o, 0.0f);
  s.in.plane_uh2o = 0.5f;
  const GasTransmittances t = s.at(1.38f);
  EXPECT_EQ(t[Gas::water_vapour].up, 1.0f);
  EXPECT_EQ(t[Gas::water_vapour].down, 1.0f);
  EXPECT_FALSE(std::isnan(t[Gas::water_vapour].total));
}

}  // namespace
}  // namespace dov

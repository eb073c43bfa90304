#include "atmosphere/gas_absorption.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include "atmosphere/abstra.h"
#include "atmosphere/altitude_cuts.h"
#include "atmosphere/profiles.h"

namespace dov {
namespace {

float step_wavelength(int l) { return 0.25f + static_cast<float>(l - 1) * 0.0025f; }

bool same_bits(const PathTransmittances& a, const PathTransmittances& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Scene {
  DoviAtm atm;
  DoviPlanesim planesim;
  GasAbsorptionInputs in;
};

// `load` with code `atm_model`, the target at `target_km`, and the sensor:
// 4 satellite, 0 ground level, 2 a plane 3 km above the target, 8 the same
// plane with its own contents (2/3 of the water, 1.2 x the ozone of the
// profile below it).
Scene make_scene(void (*load)(DoviAtm&), int atm_model, float target_km, int sensor_code) {
  Scene s;
  load(s.atm);
  s.in.atm_model = atm_model;
  s.in.mu_s = 0.4f;
  s.in.mu_v = 0.9f;
  if (atm_model == 8) {
    s.in.uh2o = 2.5f;
    s.in.uo3 = 0.28f;
  }
  if (target_km > 0.0f) pressure(s.atm, -target_km);
  s.in.sensor_code = sensor_code;
  if (sensor_code == 2 || sensor_code == 8) {
    const PlaneCut cut = presplane(s.atm, s.planesim, 3.0f);
    s.in.plane_uh2o = cut.below.uh2o;
    s.in.plane_uo3 = cut.below.uo3;
    s.in.plane_ref_uh2o = cut.below.uh2o;
    s.in.plane_ref_uo3 = cut.below.uo3;
    if (sensor_code == 8) {
      s.in.plane_uh2o = cut.below.uh2o * 2.0f / 3.0f;
      s.in.plane_uo3 = cut.below.uo3 * 1.2f;
    }
  }
  return s;
}

// abstra with the arguments the spectral loop passes for `content`.
GasTransmittances direct(const Scene& s, float wavelength, WaterContent content, DoviIer& ier,
                         Report& report) {
  const bool half = content == WaterContent::half;
  AbstraIn a;
  a.atm_model = s.in.atm_model;
  a.wavelength = wavelength;
  a.mu_s = s.in.mu_s;
  a.mu_v = s.in.mu_v;
  a.uh2o = half ? s.in.uh2o / 2.0f : s.in.uh2o;
  a.uo3 = s.in.uo3;
  a.sensor_code = s.in.sensor_code;
  a.plane_uh2o = half ? s.in.plane_uh2o / 2.0f : s.in.plane_uh2o;
  a.plane_uo3 = s.in.plane_uo3;
  a.plane_ref_uh2o = s.in.plane_ref_uh2o;
  a.plane_ref_uo3 = s.in.plane_ref_uo3;
  return abstra(a, s.atm, s.planesim, ier, report).t;
}

// Every step of the grid, both water contents, every kind of profile and
// sensor: the per-run form gives abstra's bits.
TEST(GasAbsorption, BitForBitTheDirectForm) {
  struct Model {
    void (*load)(DoviAtm&);
    int code;
  } models[] = {{tropic, 1}, {midsum, 2}, {midwin, 3}, {subsum, 4},
                {subwin, 5}, {us62, 6},   {midwin, 7}, {us62, 8}};
  std::ostringstream out;
  Report report(out);
  DoviIer ier;
  int compared = 0;
  for (const Model& m : models)
    for (float target_km : {0.0f, 1.5f})
      for (int sensor : {4, 0, 2, 8}) {
        const Scene s = make_scene(m.load, m.code, target_km, sensor);
        const GasAbsorption gas(s.in, s.atm, s.planesim);
        // The full grid for the sea-level plane with its own contents, every
        // fourth step otherwise.
        const int stride = (target_km == 0.0f && sensor == 8) ? 1 : 4;
        for (int l = 1; l <= 1501; l += stride)
          for (WaterContent c : {WaterContent::half, WaterContent::full}) {
            const float wl = step_wavelength(l);
            const GasTransmittances a = direct(s, wl, c, ier, report);
            const GasTransmittances b = gas.transmittances(wl, c, ier, report);
            for (int g = 0; g < n_gases; ++g)
              ASSERT_TRUE(same_bits(a.gas[g], b.gas[g]))
                  << "model " << m.code << " target " << target_km << " sensor " << sensor
                  << " step " << l << " gas " << g;
            ++compared;
          }
      }
  EXPECT_GT(compared, 20000);
  EXPECT_EQ(ier.error_flag, 0);
  EXPECT_EQ(out.str(), "");
}

TEST(GasAbsorption, ZeroCosineReportsAtBothCallsOfEveryStep) {
  Scene s = make_scene(us62, 6, 0.0f, 4);
  s.in.mu_v = std::cos(90.0f * 3.1415927f / 180.0f);  // -4.4e-8, not 0
  const GasAbsorption gas(s.in, s.atm, s.planesim);
  std::ostringstream out;
  Report report(out);
  DoviIer ier;
  std::string want;
  for (int l = 400; l < 403; ++l) {
    for (WaterContent c : {WaterContent::half, WaterContent::full}) {
      const GasTransmittances t = gas.transmittances(step_wavelength(l), c, ier, report);
      for (const PathTransmittances& x : t.gas) EXPECT_TRUE(same_bits(x, PathTransmittances{}));
      want += std::string(zenith_angle_error) + "\n";
    }
  }
  EXPECT_EQ(ier.error_flag, 1);
  EXPECT_EQ(out.str(), want);
}

// Half the water content changes only the water vapour, and only where a
// content is used: atm_model 8 (both paths) or sensor_code 8 (the view path
// below the plane).
TEST(GasAbsorption, HalfContentMattersOnlyWithUserContents) {
  struct Case {
    void (*load)(DoviAtm&);
    int model, sensor;
    bool down_differs, up_differs;
  } cases[] = {
      {us62, 6, 4, false, false}, {tropic, 1, 2, false, false}, {us62, 8, 4, true, true},
      {us62, 6, 8, false, true},  {us62, 8, 8, true, true},
  };
  std::ostringstream out;
  Report report(out);
  DoviIer ier;
  for (const Case& c : cases) {
    const Scene s = make_scene(c.load, c.model, 0.0f, c.sensor);
    const GasAbsorption gas(s.in, s.atm, s.planesim);
    bool down_differs = false, up_differs = false;
    for (int l = 1; l <= 1501; ++l) {
      const float wl = step_wavelength(l);
      const GasTransmittances h = gas.transmittances(wl, WaterContent::half, ier, report);
      const GasTransmittances f = gas.transmittances(wl, WaterContent::full, ier, report);
      for (int g = 1; g < n_gases; ++g) ASSERT_TRUE(same_bits(h.gas[g], f.gas[g])) << l;
      const PathTransmittances& hw = h[Gas::water_vapour];
      const PathTransmittances& fw = f[Gas::water_vapour];
      down_differs = down_differs || hw.down != fw.down;
      up_differs = up_differs || hw.up != fw.up;
      if (hw.total != fw.total) {
        ASSERT_GT(hw.total, fw.total) << l;  // less water transmits more
      }
    }
    EXPECT_EQ(down_differs, c.down_differs) << c.model << " " << c.sensor;
    EXPECT_EQ(up_differs, c.up_differs) << c.model << " " << c.sensor;
  }
}

TEST(GasAbsorption, NoAbsorptionModelGivesOne) {
  Scene s = make_scene(us62, 0, 0.0f, 2);
  const GasAbsorption gas(s.in, s.atm, s.planesim);
  std::ostringstream out;
  Report report(out);
  DoviIer ier;
  for (int l = 1; l <= 1501; l += 50)
    for (const PathTransmittances& x :
         gas.transmittances(step_wavelength(l), WaterContent::full, ier, report).gas)
      EXPECT_TRUE(same_bits(x, PathTransmittances{})) << l;
}

}  // namespace
}  // namespace dov

// Cost of the gaseous absorption: abstra per call, and a whole band of the
// spectral loop (1501 steps of 2.5 nm from 0.25 to 4.0 um, two calls per step:
// half and full water content), by abstra directly and by the per-run form
// GasAbsorption (its construction included). Scenes: US 1962 with user
// contents (atm_model 8), sun at 60 deg, seen from a satellite or from a plane
// 3 km above the ground with its own contents (sensor_code 8).
#include <benchmark/benchmark.h>

#include <sstream>

#include "atmosphere/abstra.h"
#include "atmosphere/altitude_cuts.h"
#include "atmosphere/gas_absorption.h"
#include "atmosphere/profiles.h"

namespace {

using namespace dov;

struct Scene {
  DoviAtm atm;
  DoviPlanesim planesim;
  GasAbsorptionInputs in;
};

Scene make_scene(int sensor_code) {
  Scene s;
  us62(s.atm);
  s.in.atm_model = 8;
  s.in.uh2o = 2.0f;
  s.in.uo3 = 0.3f;
  s.in.mu_s = 0.5f;
  s.in.mu_v = 0.9f;
  s.in.sensor_code = sensor_code;
  if (sensor_code == 8) {
    const PlaneCut cut = presplane(s.atm, s.planesim, 3.0f);
    s.in.plane_uh2o = 0.8f * cut.below.uh2o;
    s.in.plane_uo3 = cut.below.uo3;
    s.in.plane_ref_uh2o = cut.below.uh2o;
    s.in.plane_ref_uo3 = cut.below.uo3;
  }
  return s;
}

AbstraIn abstra_in(const Scene& s, float wavelength, bool half) {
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
  return a;
}

float step_wavelength(int l) { return 0.25f + static_cast<float>(l - 1) * 0.0025f; }

// One call at a wavelength (range(0) in nm), satellite (range(1) = 4) or plane (8).
void BM_AbstraCall(benchmark::State& state) {
  const Scene s = make_scene(static_cast<int>(state.range(1)));
  const AbstraIn a = abstra_in(s, static_cast<float>(state.range(0)) * 0.001f, false);
  std::ostringstream out;
  Report report(out);
  DoviIer ier;
  for (auto _ : state) benchmark::DoNotOptimize(abstra(a, s.atm, s.planesim, ier, report));
}
BENCHMARK(BM_AbstraCall)->ArgsProduct({{550, 940, 2300}, {4, 8}})->Unit(benchmark::kMicrosecond);

void BM_GasAbsorptionCall(benchmark::State& state) {
  const Scene s = make_scene(static_cast<int>(state.range(1)));
  const GasAbsorption gas(s.in, s.atm, s.planesim);
  const float wl = static_cast<float>(state.range(0)) * 0.001f;
  std::ostringstream out;
  Report report(out);
  DoviIer ier;
  for (auto _ : state)
    benchmark::DoNotOptimize(gas.transmittances(wl, WaterContent::full, ier, report));
}
BENCHMARK(BM_GasAbsorptionCall)
    ->ArgsProduct({{550, 940, 2300}, {4, 8}})
    ->Unit(benchmark::kMicrosecond);

// A full band, 3002 calls, by abstra.
void BM_AbstraBand(benchmark::State& state) {
  const Scene s = make_scene(static_cast<int>(state.range(0)));
  std::ostringstream out;
  Report report(out);
  DoviIer ier;
  for (auto _ : state) {
    float sum = 0.0f;
    for (int l = 1; l <= 1501; ++l) {
      const float wl = step_wavelength(l);
      sum +=
          abstra(abstra_in(s, wl, true), s.atm, s.planesim, ier, report).t[Gas::water_vapour].total;
      sum += abstra(abstra_in(s, wl, false), s.atm, s.planesim, ier, report)
                 .t[Gas::water_vapour]
                 .total;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_AbstraBand)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// The same band by the per-run form, built once per band.
void BM_GasAbsorptionBand(benchmark::State& state) {
  const Scene s = make_scene(static_cast<int>(state.range(0)));
  std::ostringstream out;
  Report report(out);
  DoviIer ier;
  for (auto _ : state) {
    const GasAbsorption gas(s.in, s.atm, s.planesim);
    float sum = 0.0f;
    for (int l = 1; l <= 1501; ++l) {
      const float wl = step_wavelength(l);
      sum += gas.transmittances(wl, WaterContent::half, ier, report)[Gas::water_vapour].total;
      sum += gas.transmittances(wl, WaterContent::full, ier, report)[Gas::water_vapour].total;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_GasAbsorptionBand)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_GasAbsorptionBuild(benchmark::State& state) {
  const Scene s = make_scene(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const GasAbsorption gas(s.in, s.atm, s.planesim);
    benchmark::DoNotOptimize(&gas);
  }
}
BENCHMARK(BM_GasAbsorptionBuild)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace

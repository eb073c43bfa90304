// Time per call of the two successive-orders solvers on the standard grid (30
// layers, 48 Gauss cosines, 49 azimuths) for molecules of depth 0.1 under an
// aerosol of depth 0.3 (exponential profiles, satellite sensor).
//
// Aerosol phase matrix: Henyey-Greenstein with g = 0.7 on the 83 angles of
// the built-in models, second element 0, third element equal to the phase
// function; single-scattering albedo 0.9. It stands in for the continental
// model until the aerosol mixtures are available.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "util/gauss.h"
#include "transfer/layering.h"
#include "transfer/os.h"
#include "transfer/ospol.h"
#include "transfer/trunca.h"

namespace {

using namespace dov;

struct Scene {
  Scene()
      : dir_grid(-25, 25),
        cos_weights(-25, 25),
        az_grid(1, 49),
        az_weights(1, 49),
        I(-25, 25, 1, 49),
        Q(-25, 25, 1, 49),
        U(-25, 25, 1, 49),
        polar(std::make_unique<DoviPolar>()),
        report(out) {
    DynOffsetArray<float> x(1, 48), w(1, 48);
    gauss(-1.0f, 1.0f, x, w, 48);
    gauss(0.0f, 6.2831855f, az_grid, az_weights, 49);
    for (int j = 1; j <= 24; ++j) {
      dir_grid(-j) = x(j);
      cos_weights(-j) = w(j);
      dir_grid(j) = x(49 - j);
      cos_weights(j) = w(49 - j);
    }
    dir_grid(0) = -0.75f;  // sun at 41 degrees
    dir_grid(-25) = -0.85f;
    dir_grid(25) = 0.85f;
    num_quad.n_quad = 83;
    // Angles of the expansion: -1, 40 Gauss nodes, 0, 40 Gauss nodes, +1.
    DynOffsetArray<float> gx(1, 80), gw(1, 80);
    gauss(-1.0f, 1.0f, gx, gw, 80);
    const double g = 0.7;
    for (int k = 1; k <= 83; ++k) {
      const double mu = k == 1    ? -1.0
                        : k <= 41 ? gx(k - 1)
                        : k == 42 ? 0.0
                        : k <= 82 ? gx(k - 2)
                                  : 1.0;
      const float p = static_cast<float>((1 - g * g) / std::pow(1 + g * g - 2 * g * mu, 1.5));
      polar->quad_phase_i(k) = p;
      polar->quad_phase_q(k) = 0.0f;
      polar->quad_phase_u(k) = p;
    }
    trunca(*polar, num_quad, 1);
  }
  SolverGrid grid() const { return {25, 49, dir_grid, cos_weights, az_grid}; }
  ScatteringRecords records() {
    return {*polar, dovi_del, multorder, num_quad, aeroprof, dovi_ier, report};
  }
  DynOffsetArray<float> dir_grid, cos_weights, az_grid, az_weights;
  DynOffsetArray2<float> I, Q, U;
  std::unique_ptr<DoviPolar> polar;
  DoviDel dovi_del;
  MultOrder multorder;
  NumQuad num_quad;
  AeroProf aeroprof;
  DoviIer dovi_ier;
  std::ostringstream out;
  Report report;
};

void BM_os(benchmark::State& state) {
  Scene sc;
  for (auto _ : state) {
    os(0, 0.3f, 0.1f, 0.9f, 0.0f, 0.0f, 1000.0f, 1.0f, 30, sc.grid(),
       FieldRef(sc.I, -25, 25, 1, 49), sc.records());
    benchmark::DoNotOptimize(sc.I(-25, 1));
  }
}
BENCHMARK(BM_os)->Unit(benchmark::kMillisecond);

void BM_ospol(benchmark::State& state) {
  Scene sc;
  for (auto _ : state) {
    ospol(0, 0.3f, 0.1f, 0.9f, 0.0f, 0.0f, 1000.0f, 1.0f, 30, sc.grid(),
          FieldRef(sc.I, -25, 25, 1, 49), FieldRef(sc.Q, -25, 25, 1, 49),
          FieldRef(sc.U, -25, 25, 1, 49), sc.records());
    benchmark::DoNotOptimize(sc.I(-25, 1));
  }
}
BENCHMARK(BM_ospol)->Unit(benchmark::kMillisecond);

// The layering of a user aerosol profile alone (the 3-million-step walk).
void BM_aero_prof(benchmark::State& state) {
  for (auto _ : state) {
    AeroProf ap;
    ap.n_aer_layers = 2;
    ap.aer_alt(0) = 3.0f;
    ap.aer_alt(1) = 1.0f;
    ap.aer_od(1) = ap.aer_od55(1) = 0.1f;
    ap.aer_od(2) = ap.aer_od55(2) = 0.2f;
    LayerProfile b(30);
    aero_prof(0.3, 0.9, 0.1, 8.0, 30, 0.75, b, ap);
    benchmark::DoNotOptimize(b.depth(15));
  }
}
BENCHMARK(BM_aero_prof)->Unit(benchmark::kMillisecond);

}  // namespace

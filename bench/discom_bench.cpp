// Time of the atmospheric functions of a run: discom on the standard grid (30
// layers, 48 Gauss cosines, 49 azimuths), fully polarized, satellite sensor,
// continental aerosol of depth 0.3 at 550 nm on the US 1962 profile, for a
// monochromatic band at 0.55 um (3 discrete wavelengths) and the band
// 0.4-0.7 um (11); and one interp call, made at every 2.5 nm step of the
// spectral loop.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

#include "aerosol/aeroso.h"
#include "util/gauss.h"
#include "atmosphere/profiles.h"
#include "transfer/discom.h"
#include "transfer/interp.h"

namespace {

using namespace dov;

// State of one discom run. The constructor prepares the grids, profile and aerosol records;
// run_discom then sets the band, solves it and leaves its results in disc, where the benchmarks
// and interp read them.
struct Scene {
  Scene() {
    OffsetArray<float, 1, 48> x, w;
    gauss(-1.0f, 1.0f, x, w, 48);
    gauss(0.0f, 6.2831855f, az_grid, az_weights, 49);
    // Gauss nodes lie symmetrically about zero, so each pass stores a mirrored pair: j = 1 puts
    // nodes 1 and 48 at slots -1 and 1, j = 24 puts nodes 24 and 25 at -24 and 24.
    for (int j = 1; j <= 24; ++j) {
      dir_grid(-j) = x(j);
      cos_weights(-j) = w(j);
      dir_grid(j) = x(49 - j);
      cos_weights(j) = w(49 - j);
    }
    // These three slots hold no Gauss node; a zero weight keeps them out of weighted sums over the
    // grid.
    cos_weights(-25) = cos_weights(0) = cos_weights(25) = 0.0f;
    static constexpr float wl[20] = {0.35f, 0.4f,   0.412f, 0.443f, 0.47f,  0.488f, 0.515f,
                                     0.55f, 0.59f,  0.633f, 0.67f,  0.694f, 0.76f,  0.86f,
                                     1.24f, 1.536f, 1.65f,  1.95f,  2.25f,  3.75f};
    // Must precede aeroso, which takes these wavelengths. The array counts from 1, so 0.55 is
    // entry 8.
    for (int l = 1; l <= 20; ++l) disc->wl_disc(l) = wl[l - 1];
    us62(atm);
    num_quad.n_quad = 83;
    MixFractions f;
    f(1) = 0.70f;
    f(2) = 0.29f;
    f(3) = 0.0f;
    f(4) = 0.01f;
    aeroso(1, f, -0.5f, disc->wl_disc, std::string(80, ' '), 1, *aer, *phase, *coef, *aerbas,
           mie_in, num_quad, report);
  }
  // Equal limits give the monochromatic case. Each call reuses the prepared records and the same
  // disc.
  void run_discom(float wl_inf, float wl_sup) {
    ffu->wl_inf = wl_inf;
    ffu->wl_sup = wl_sup;
    const DiscomInputs in{4, 1, 0, 0.75f, 0.85f, 0.3f, 0.3f, 1000.0f, 1.0f, 1.0f, 1};
    const SolverGridSlots grid{25, 49, dir_grid, cos_weights, az_grid};
    const DiscomRecords rec{*ffu,     atm,    *aer, *phase, del,   order,
                            num_quad, *polar, prof, ier,    report};
    discom(in, 30, grid, rec, *disc);
  }

  OffsetArray<float, -25, 25> dir_grid, cos_weights;
  OffsetArray<float, 1, 49> az_grid, az_weights;
  DoviAtm atm;
  DoviDel del;
  MultOrder order;
  NumQuad num_quad;
  AeroProf prof;
  DoviIer ier;
  MieIn mie_in;
  std::unique_ptr<DoviFfu> ffu = std::make_unique<DoviFfu>();
  std::unique_ptr<DoviDisc> disc = std::make_unique<DoviDisc>();
  std::unique_ptr<DoviAer> aer = std::make_unique<DoviAer>();
  std::unique_ptr<DoviPhase> phase = std::make_unique<DoviPhase>();
  std::unique_ptr<DoviCoef> coef = std::make_unique<DoviCoef>();
  std::unique_ptr<DoviAerbas> aerbas = std::make_unique<DoviAerbas>();
  std::unique_ptr<DoviPolar> polar = std::make_unique<DoviPolar>();
  std::ostringstream out;
  // Members are initialised in declaration order, so out must stay declared above report.
  Report report{out};
};

void BM_DiscomMonochromatic(benchmark::State& state) {
  Scene s;
  for (auto _ : state) {
    s.run_discom(0.55f, 0.55f);
    benchmark::DoNotOptimize(s.disc->rho_atm(2, 8));
  }
}
BENCHMARK(BM_DiscomMonochromatic)->Unit(benchmark::kMillisecond);

void BM_DiscomVisibleBand(benchmark::State& state) {
  // Built outside the timed loop, so the aerosol and grid preparation is not counted.
  Scene s;
  for (auto _ : state) {
    // The table has 11 wavelengths within these limits, from 0.4 (entry 2) to 0.694 (entry 12).
    s.run_discom(0.4f, 0.7f);
    benchmark::DoNotOptimize(s.disc->rho_atm(2, 8));
  }
}
BENCHMARK(BM_DiscomVisibleBand)->Unit(benchmark::kMillisecond);

void BM_Interp(benchmark::State& state) {
  Scene s;
  // One untimed run fills disc, which interp needs.
  s.run_discom(0.55f, 0.55f);
  float wl = 0.54f;
  for (auto _ : state) {
    const InterpResult r =
        interp(1, 4, wl, 0.3f, 0.3f, -0.5f, 0.8f, 0.9f, 1, *s.disc, *s.aer, s.del);
    benchmark::DoNotOptimize(r);
    // Sweeps from 0.54 to about 0.58 in some 16 steps, then restarts, staying between the table's
    // 0.515 and 0.59 and passing its 0.55 entry.
    wl = wl < 0.58f ? wl + 0.0025f : 0.54f;
  }
}
BENCHMARK(BM_Interp);

}  // namespace

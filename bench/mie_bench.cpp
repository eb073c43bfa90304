// Time and peak memory of the Mie integration for a typical user model: one
// log-normal distribution (mode radius 0.1 um, sigma 2.0) from 0.005 to 15 um,
// refractive index 1.53 - 0.008i, at the 20 discrete wavelengths on the
// 83-angle grid with polarization.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>
#include <sstream>

#include "aerosol/aer_records.h"
#include "aerosol/mie.h"
#include "aerosol/mie_in.h"
#include "util/disc_records.h"
#include "util/report_format.h"

namespace {

double peak_rss_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // ru_maxrss is in kB on Linux
}

dov::WlArray discrete_wavelengths() {
  static constexpr float wl[dov::n_wl_disc] = {
      0.35f, 0.4f,   0.412f, 0.443f, 0.47f, 0.488f, 0.515f, 0.55f, 0.59f, 0.633f,
      0.67f, 0.694f, 0.76f,  0.86f,  1.24f, 1.536f, 1.65f,  1.95f, 2.25f, 3.75f};
  dov::WlArray a;
  for (int l = 1; l <= dov::n_wl_disc; ++l) a(l) = wl[l - 1];
  return a;
}

void BM_MieLogNormal(benchmark::State& state) {
  const double rss_before = peak_rss_mb();
  const dov::WlArray wl = discrete_wavelengths();
  auto coef = std::make_unique<dov::DoviCoef>();
  auto aerbas = std::make_unique<dov::DoviAerbas>();
  const dov::NumQuad num_quad{83};
  std::ostringstream sink;
  dov::Report report(sink);
  for (auto _ : state) {
    dov::MieIn in;
    in.r_min = 0.005f;
    in.r_max = 15.0f;
    in.n_dist = 1;
    in.dist_p1(1) = 0.1f;
    in.dist_p2(1) = 2.0f;
    in.dist_weight(1) = 1.0f;
    for (int l = 1; l <= dov::n_wl_disc; ++l) {
      in.refr_real(l, 1) = 1.53f;
      in.refr_imag(l, 1) = 0.008f;
    }
    benchmark::DoNotOptimize(dov::mie(8, wl, *coef, *aerbas, 1, in, num_quad, report));
    benchmark::ClobberMemory();
  }
  state.counters["peak_rss_MB"] = peak_rss_mb();
  state.counters["rss_growth_MB"] = peak_rss_mb() - rss_before;
  state.counters["ext_550"] = coef->comp_ext(1, dov::l_550);
}
BENCHMARK(BM_MieLogNormal)->Unit(benchmark::kMillisecond);

}  // namespace

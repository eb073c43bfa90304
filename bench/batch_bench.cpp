// Scenes per second of dov::simulate_batch against one dov::simulate per
// scene, on 60 scenes of the standard scene (bench/decks/standard_scene.deck)
// whose atmosphere gives its gas contents (record 3, model 8) and which
// differ in water vapour {0.5, 1.5, 3, 5} g/cm2, ozone {0.25, 0.35, 0.45}
// cm-atm and ground reflectance {0, 0.1, 0.2, 0.3, 0.4}: one scattering
// solution serves all of them. items_per_second counts scenes; both run on
// one thread (Options.threads = 1).
//
// Build with -DDOV_BENCH=ON, then for example
//   build/batch_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dov/dov.h"

namespace {

const char* const deck_path = DOV_SOURCE_DIR "/bench/decks/standard_scene.deck";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The 60 decks; empty if the standard deck cannot be read or has not the
// expected layout (atmosphere on line 3, ground reflectance on line 12).
const std::vector<std::string>& scenes() {
  static const std::vector<std::string> decks = [] {
    std::ifstream in(deck_path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    std::vector<std::string> lines = lines_of(s.str());
    std::vector<std::string> out;
    if (!in || lines.size() < 13) return out;
    for (double wv : {0.5, 1.5, 3.0, 5.0}) {
      for (double o3 : {0.25, 0.35, 0.45}) {
        for (double rho : {0.0, 0.1, 0.2, 0.3, 0.4}) {
          std::vector<std::string> l = lines;
          char contents[64], ground[32];
          std::snprintf(contents, sizeof contents, "8\n%g %g", wv, o3);
          std::snprintf(ground, sizeof ground, "%g", rho);
          l[2] = contents;
          l[11] = ground;
          std::string deck;
          for (const std::string& x : l) deck += x + "\n";
          out.push_back(deck);
        }
      }
    }
    return out;
  }();
  return decks;
}

bool completed(benchmark::State& state, const dov::Result& r) {
  if (r.status == dov::Status::completed && r.results) return true;
  state.SkipWithError(
      (std::string("a scene did not complete: ") + dov::status_name(r.status) + " " + r.message)
          .c_str());
  return false;
}

void BM_SceneByScene(benchmark::State& state) {
  const std::vector<std::string>& decks = scenes();
  if (decks.empty()) {
    state.SkipWithError((std::string("cannot read ") + deck_path).c_str());
    return;
  }
  dov::Options options;
  options.threads = 1;
  for (auto _ : state) {
    for (const std::string& d : decks) {
      const dov::Result r = dov::simulate(d, options);
      if (!completed(state, r)) return;
      benchmark::DoNotOptimize(r.results->apparent_reflectance);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(decks.size()));
  state.SetLabel("scenes");
}
BENCHMARK(BM_SceneByScene)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Batch(benchmark::State& state) {
  const std::vector<std::string>& decks = scenes();
  if (decks.empty()) {
    state.SkipWithError((std::string("cannot read ") + deck_path).c_str());
    return;
  }
  const std::vector<std::string_view> views(decks.begin(), decks.end());
  dov::Options options;
  options.threads = 1;
  dov::BatchStats stats;
  for (auto _ : state) {
    const std::vector<dov::Result> results = dov::simulate_batch(views, options, &stats);
    for (const dov::Result& r : results) {
      if (!completed(state, r)) return;
    }
    benchmark::DoNotOptimize(results.back().results->apparent_reflectance);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(decks.size()));
  state.counters["solves"] = stats.functions_solved;
  state.SetLabel("scenes");
}
BENCHMARK(BM_Batch)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

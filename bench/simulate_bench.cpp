// Scenes per second of dov::simulate on the standard scene
// (bench/decks/standard_scene.deck: satellite sensor, continental aerosol at
// 23 km visibility, midlatitude summer, TM band 3, Lambertian ground 0.25).
//
// Every benchmark thread runs whole scenes one after another, each call with
// Options.threads = 1, so 1, 2, 4 and hardware_concurrency() threads show how
// the throughput of concurrent independent runs scales inside one process.
// items_per_second is the total over the threads of scenes per wall-clock
// second (UseRealTime). A run that does not complete fails the benchmark.
//
// Build with -DDOV_BENCH=ON, then for example
//   build/simulate_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
// The deck is read from the source tree (DOV_SOURCE_DIR) when the program starts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dov/dov.h"

namespace {

const char* const deck_path = DOV_SOURCE_DIR "/bench/decks/standard_scene.deck";

// The deck text, read once; empty if the file cannot be read.
const std::string& standard_scene() {
  static const std::string text = [] {
    std::ifstream in(deck_path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return in ? s.str() : std::string();
  }();
  return text;
}

void BM_SimulateStandardScene(benchmark::State& state) {
  const std::string& deck = standard_scene();
  if (deck.empty()) {
    state.SkipWithError((std::string("cannot read ") + deck_path).c_str());
    return;
  }
  dov::Options options;
  options.threads = 1;
  for (auto _ : state) {
    dov::Result r = dov::simulate(deck, options);
    if (r.status != dov::Status::completed || !r.results) {
      state.SkipWithError((std::string("the standard scene did not complete: ") +
                           dov::status_name(r.status) + " " + r.message)
                              .c_str());
      break;
    }
    benchmark::DoNotOptimize(r.results->apparent_reflectance);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("scenes");
}

// 1, 2, 4 and every hardware thread, each count once.
void thread_counts(benchmark::internal::Benchmark* b) {
  std::vector<int> counts{1, 2, 4};
  const int all = static_cast<int>(std::thread::hardware_concurrency());
  if (all > 0) counts.push_back(all);
  std::sort(counts.begin(), counts.end());
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  for (int n : counts) b->Threads(n);
}

// A scene takes a few hundred milliseconds on one thread: a longer minimum
// time gives every thread several scenes.
BENCHMARK(BM_SimulateStandardScene)
    ->Apply(thread_counts)
    ->UseRealTime()
    ->MinTime(3.0)
    ->Unit(benchmark::kMillisecond);

}  // namespace

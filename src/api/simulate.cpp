// The library entry: one deck text in, one structured result out.
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <unordered_map>

#include "api/run_sequence.h"
#include "dov/dov.h"
#include "run/work_bounds.h"
#include "solution/group_table.h"
#include "solution/solution_cache.h"
#include "util/parallel.h"

namespace dov {

const char* status_name(Status s) {
  switch (s) {
    case Status::completed:
      return "completed";
    case Status::stopped:
      return "stopped";
    case Status::input_error:
      return "input_error";
    case Status::internal_error:
      return "internal_error";
    case Status::solver_divergence:
      return "solver_divergence";
  }
  return "internal_error";
}

const char* precision_name(Precision p) { return p == Precision::precise ? "precise" : "standard"; }

Result simulate(std::string_view deck, const Options& options) {
  return simulate_bounded(deck, options, WorkBounds{});
}

namespace {

// One scene, with the solutions of its batch when there is one.
Result run_deck(std::string_view deck, const Options& options, const WorkBounds& bounds,
                SolutionCache* cache) {
  std::istringstream in{std::string(deck)};
  std::ostringstream report;
  RunOutcome out = execute_run(in, report, options.threads < 0 ? 1 : options.threads,
                               options.precision, bounds, cache);
  Result r = std::move(out.result);
  r.report = report.str();
  // The deck's warnings first: the report does not hold them.
  r.messages = std::move(out.warnings);
  // Then the report's messages, as the run wrote them; a stop ends on its message.
  const std::vector<std::string>& lines = out.messages;
  if (r.status == Status::stopped && !lines.empty()) {
    const std::string& last = lines.back();
    r.message = last.substr(last.find_first_not_of(' '));
  }
  r.messages.insert(r.messages.end(), lines.begin(), lines.end());
  return r;
}

}  // namespace

Result simulate_bounded(std::string_view deck, const Options& options, const WorkBounds& bounds) {
  return run_deck(deck, options, bounds, nullptr);
}

namespace {

// The inputs of the scattering solution of a deck's run, as its solve would
// take them; false for a run that ends before its solve.
bool probe_inputs(std::string_view deck, const Options& options, SolutionCache& prober,
                  SolutionInputs& inputs) {
  prober.probe = &inputs;
  try {
    run_deck(deck, options, WorkBounds{}, &prober);
  } catch (const SolutionCache::ProbeStop&) {
    return true;
  }
  return false;
}

}  // namespace

std::vector<Result> simulate_batch(std::span<const std::string_view> decks, const Options& options,
                                   BatchStats* stats) {
  const std::size_t n = decks.size();
  const int threads = options.threads == 1 ? 1 : resolve_threads(options.threads);
  const int workers = static_cast<int>(
      std::min<std::size_t>(static_cast<std::size_t>(threads), std::max<std::size_t>(n, 1)));
  // On several threads each scene runs on one (its result does not depend
  // on it), the group solves on all of them.
  Options scene_options = options;
  if (workers > 1) scene_options.threads = 1;

  // The groups of scenes that share a solution but for their views and
  // bands, planned from every scene's inputs (each deck read up to its
  // solve), and the last scene of each.
  GroupTable table;
  std::vector<int> group_of(n, -1);
  if (n > 1) {
    std::mutex planning;
    // Chunks of consecutive scenes, taken by the workers as they free.
    const std::size_t chunk = 32;
    std::atomic<std::size_t> next_chunk{0};
    parallel_for(workers, workers, [&](int) {
      SolutionCache prober;
      const auto inputs = std::make_unique<SolutionInputs>();
      // The key of this worker's last scene and its group: consecutive
      // scenes of one group compare their keys without the lock.
      auto key = std::make_unique<SolutionInputs>();
      auto last_key = std::make_unique<SolutionInputs>();
      int last_group = -1;
      for (;;) {
        const std::size_t from = next_chunk.fetch_add(chunk);
        if (from >= n) break;
        const std::size_t to = std::min(n, from + chunk);
        for (std::size_t i = from; i < to; ++i) {
          if (!probe_inputs(decks[i], scene_options, prober, *inputs) || !groupable(*inputs)) {
            continue;
          }
          take_group_key(*inputs, *key);
          if (last_group < 0 || !(*key == *last_key)) {
            const std::uint64_t h = hash_of(*key);
            const std::lock_guard lock(planning);
            last_group = table.group_of_key(*key, h);
            std::swap(key, last_key);
          }
          if (last_group < 0) continue;
          const std::lock_guard lock(planning);
          table.add_scene(last_group, *inputs);
          group_of[i] = last_group;
        }
      }
    });
  }
  std::unordered_map<int, std::size_t> last_of;
  for (std::size_t i = 0; i < n; ++i) {
    if (group_of[i] >= 0) last_of[group_of[i]] = i;
  }

  // The scenes in windows: the groups a window takes from are solved (on
  // every thread) before its scenes run (in runs of 16 taken by the threads
  // as they free, each thread with its own cache of whole solutions), and
  // let go after their last scene.
  std::vector<std::unique_ptr<SolutionCache>> caches(static_cast<std::size_t>(workers));
  for (auto& c : caches) {
    c = std::make_unique<SolutionCache>();
    c->groups = &table;
  }
  std::vector<Result> results(n);
  const std::size_t window = std::max<std::size_t>(4096, 1024 * static_cast<std::size_t>(workers));
  for (std::size_t from = 0; from < n; from += window) {
    const std::size_t to = std::min(n, from + window);
    for (std::size_t i = from; i < to; ++i) {
      const int g = group_of[i];
      if (g >= 0 && table.worth_solving(g, workers > 1)) table.solve(g, threads);
    }
    std::atomic<std::size_t> next{from};
    parallel_for(workers, workers, [&](int w) {
      SolutionCache& cache = *caches[static_cast<std::size_t>(w)];
      for (;;) {
        const std::size_t a = next.fetch_add(16);
        if (a >= to) break;
        for (std::size_t i = a; i < std::min(to, a + 16); ++i) {
          results[i] = run_deck(decks[i], scene_options, WorkBounds{}, &cache);
        }
      }
    });
    for (std::size_t i = from; i < to; ++i) {
      const int g = group_of[i];
      if (g >= 0 && last_of[g] == i) table.release(g);
    }
  }
  if (stats) {
    BatchStats total;
    for (const auto& c : caches) {
      const BatchStats& p = c->stats();
      total.functions_solved += p.functions_solved;
      total.functions_reused += p.functions_reused;
      total.skies_solved += p.skies_solved;
      total.skies_reused += p.skies_reused;
      total.functions_from_groups += p.functions_from_groups;
    }
    total.groups_solved = table.groups_solved();
    *stats = total;
  }
  return results;
}

}  // namespace dov

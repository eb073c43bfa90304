// The library entry: one deck text in, one structured result out.
#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "api/run_sequence.h"
#include "dov/dov.h"
#include "run/work_bounds.h"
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

namespace {

// One batch on one thread of the caller's.
std::vector<Result> batch_on_one_thread(std::span<const std::string_view> decks,
                                        const Options& options, BatchStats* stats) {
  SolutionCache cache;
  // The groups of scenes that share a solution but for their views, and the
  // last scene of each: a group's solution is let go after it.
  std::vector<std::vector<int>> releases(decks.size());
  if (decks.size() > 1) {
    const auto inputs = std::make_unique<SolutionInputs>();
    SolutionCache prober;
    std::vector<int> last;
    for (std::size_t i = 0; i < decks.size(); ++i) {
      if (!probe_inputs(decks[i], options, prober, *inputs)) continue;
      const int g = cache.plan_view(*inputs);
      if (g >= static_cast<int>(last.size())) last.resize(static_cast<std::size_t>(g) + 1, -1);
      last[static_cast<std::size_t>(g)] = static_cast<int>(i);
    }
    for (std::size_t g = 0; g < last.size(); ++g) {
      if (last[g] >= 0) releases[static_cast<std::size_t>(last[g])].push_back(static_cast<int>(g));
    }
  }
  std::vector<Result> results;
  results.reserve(decks.size());
  for (std::size_t i = 0; i < decks.size(); ++i) {
    results.push_back(run_deck(decks[i], options, WorkBounds{}, &cache));
    for (const int g : releases[i]) cache.release_group(g);
  }
  if (stats) *stats = cache.stats();
  return results;
}

}  // namespace

std::vector<Result> simulate_batch(std::span<const std::string_view> decks, const Options& options,
                                   BatchStats* stats) {
  const int threads = resolve_threads(options.threads < 0 ? 1 : options.threads);
  const std::size_t n = decks.size();
  if (threads <= 1 || n < 2) return batch_on_one_thread(decks, options, stats);
  // On several threads: the scenes in consecutive slices, one batch each on
  // one thread (every result is its own run whatever the slicing; a table
  // whose scenes come group by group keeps nearly all its sharing).
  const std::size_t n_slices = std::min<std::size_t>(static_cast<std::size_t>(threads), n);
  std::vector<std::vector<Result>> parts(n_slices);
  std::vector<BatchStats> part_stats(n_slices);
  Options one = options;
  one.threads = 1;
  parallel_for(static_cast<int>(n_slices), threads, [&](int k) {
    const std::size_t from = n * static_cast<std::size_t>(k) / n_slices;
    const std::size_t to = n * (static_cast<std::size_t>(k) + 1) / n_slices;
    parts[static_cast<std::size_t>(k)] = batch_on_one_thread(
        decks.subspan(from, to - from), one, &part_stats[static_cast<std::size_t>(k)]);
  });
  std::vector<Result> results;
  results.reserve(n);
  BatchStats total;
  for (std::size_t k = 0; k < n_slices; ++k) {
    for (Result& r : parts[k]) results.push_back(std::move(r));
    const BatchStats& p = part_stats[k];
    total.functions_solved += p.functions_solved;
    total.functions_reused += p.functions_reused;
    total.skies_solved += p.skies_solved;
    total.skies_reused += p.skies_reused;
    total.groups_solved += p.groups_solved;
    total.functions_from_groups += p.functions_from_groups;
  }
  if (stats) *stats = total;
  return results;
}

}  // namespace dov

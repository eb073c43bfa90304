#include "solution/solution_cache.h"

#include <cstring>
#include <utility>

namespace dov {

int SolutionCache::functions(const SolutionInputs& in, int threads, ScatteringSolution& solution,
                             SolveTrace& trace) {
  const std::uint64_t h = hash_of(in);
  const auto [first, last] = by_hash_.equal_range(h);
  for (auto it = first; it != last; ++it) {
    const Solved& s = entries_[static_cast<std::size_t>(it->second)]->functions;
    if (s.inputs == in) {
      ++stats_.functions_reused;
      solution = s.solution;
      trace = s.trace;
      return it->second;
    }
  }
  ++stats_.functions_solved;
  solution = atmospheric_functions_of_band(in, threads, trace);
  auto e = std::make_unique<Entry>();
  e->functions.inputs = in;
  e->functions.solution = solution;
  e->functions.trace = trace;
  entries_.push_back(std::move(e));
  const int index = static_cast<int>(entries_.size()) - 1;
  by_hash_.emplace(h, index);
  return index;
}

void SolutionCache::ground_sky(int entry, float wl_eq, const SolutionInputs& in,
                               ScatteringSolution& solution, SolveTrace& trace) {
  Entry& e = *entries_[static_cast<std::size_t>(entry)];
  for (const auto& s : e.skies) {
    if (std::memcmp(&s->wl_eq, &wl_eq, sizeof wl_eq) == 0 && s->inputs == in) {
      ++stats_.skies_reused;
      solution = s->solution;
      trace = s->trace;
      return;
    }
  }
  ++stats_.skies_solved;
  solve_ground_sky(in, solution, trace);
  auto sky = std::make_unique<Solved>();
  sky->wl_eq = wl_eq;
  sky->inputs = in;
  sky->solution = solution;
  sky->trace = trace;
  e.skies.push_back(std::move(sky));
}

}  // namespace dov

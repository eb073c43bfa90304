/*
 * Returns a kept solution when a scene's inputs match an earlier scene's, and otherwise takes it
 * from a solved group or runs the solvers, then keeps it. The id that functions returns ties the
 * later steps together: equivalent and ground_sky keep their own results inside that entry, so
 * they go with it when it is dropped. The sky's solve reads the depths at the equivalent
 * wavelength, so equivalent comes before ground_sky.
 */
#include "solution/solution_cache.h"

#include <cstring>
#include <utility>

namespace dov {

int SolutionCache::functions(const SolutionInputs& in, int threads, ScatteringSolution& solution,
                             SolveTrace& trace) {
  if (probe) {
    *probe = in;
    throw ProbeStop{};
  }
  const std::uint64_t h = hash_of(in);
  const auto [first, last] = by_hash_.equal_range(h);
  for (auto it = first; it != last; ++it) {
    const Solved& s = entries_.at(it->second)->functions;
    // Equal hashes do not prove equal inputs, so the full comparison decides.
    if (s.inputs == in) {
      ++stats_.functions_reused;
      solution = s.solution;
      trace = s.trace;
      return it->second;
    }
  }
  bool from_group = false;
  if (groups) {
    const GroupSolution* g = groups->solved_for(in, key_work());
    from_group = g && functions_from_group(*g, in, solution);
  }
  if (from_group) {
    ++stats_.functions_from_groups;
    trace = SolveTrace{};
    // No solver ran for this scene, so its trace has no lines and the error flag it started with.
    trace.ier.error_flag = in.scalars.entry_error_flag;
  } else {
    ++stats_.functions_solved;
    solution = atmospheric_functions_of_band(in, threads, trace);
  }
  if (entries_.size() >= max_entries_) {
    // The oldest left out.
    const int oldest = order_.front();
    order_.pop_front();
    // The hash is read from the entry, so its index row has to go before the entry does. Reuse
    // does not renew an entry's place in order_.
    const auto [from, to] = by_hash_.equal_range(entries_.at(oldest)->hash);
    for (auto it = from; it != to; ++it) {
      if (it->second == oldest) {
        by_hash_.erase(it);
        break;
      }
    }
    entries_.erase(oldest);
  }
  auto e = std::make_unique<Entry>();
  e->hash = h;
  e->functions.inputs = in;
  e->functions.solution = solution;
  e->functions.trace = trace;
  // Ids are not reused, so the id of a dropped entry makes entries_.at throw instead of reaching
  // another scene's entry.
  const int id = next_id_++;
  entries_.emplace(id, std::move(e));
  order_.push_back(id);
  by_hash_.emplace(h, id);
  return id;
}

namespace {

bool same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

SolutionInputs& SolutionCache::key_work() {
  if (!key_work_) key_work_ = std::make_unique<SolutionInputs>();
  return *key_work_;
}
void SolutionCache::equivalent(int entry, float wl_eq, const SolutionInputs& in,
                               ScatteringSolution& solution) {
  Entry& e = *entries_.at(entry);
  for (const auto& q : e.equivalents) {
    if (same(q->wl_eq, wl_eq)) {
      solution.equivalent = q->depths;
      solution.phase_equivalent = q->phase_equivalent;
      return;
    }
  }
  equivalent_wavelength_depths(in, wl_eq, solution);
  // At most 8 wavelengths are kept per entry, the oldest dropped first.
  if (e.equivalents.size() >= 8) e.equivalents.erase(e.equivalents.begin());
  auto q = std::make_unique<Equivalent>();
  q->wl_eq = wl_eq;
  q->depths = solution.equivalent;
  q->phase_equivalent = solution.phase_equivalent;
  e.equivalents.push_back(std::move(q));
}

void SolutionCache::ground_sky(int entry, float wl_eq, const SolutionInputs& in,
                               ScatteringSolution& solution, SolveTrace& trace) {
  Entry& e = *entries_.at(entry);
  for (const auto& s : e.skies) {
    // The inputs are compared again because they are those at the sky's solve, whose error flag
    // may differ from the one the functions started with.
    if (std::memcmp(&s->wl_eq, &wl_eq, sizeof wl_eq) == 0 && s->inputs == in) {
      ++stats_.skies_reused;
      solution = s->solution;
      trace = s->trace;
      return;
    }
  }
  ++stats_.skies_solved;
  solve_ground_sky(in, solution, trace);
  if (e.skies.size() >= max_entries_) e.skies.erase(e.skies.begin());
  auto sky = std::make_unique<Solved>();
  sky->wl_eq = wl_eq;
  sky->inputs = in;
  sky->solution = solution;
  sky->trace = trace;
  e.skies.push_back(std::move(sky));
}

}  // namespace dov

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
    if (s.inputs == in) {
      ++stats_.functions_reused;
      solution = s.solution;
      trace = s.trace;
      return it->second;
    }
  }
  bool from_group = false;
  if (!groups_.empty() && groupable(in)) {
    take_group_key(in, key_work());
    const int g = find_group(key_work(), hash_of(key_work()));
    // A group of one view, azimuth and band gains nothing over the scene's
    // own solve (which may run on several threads).
    if (g >= 0 && !groups_[static_cast<std::size_t>(g)].released &&
        groups_[static_cast<std::size_t>(g)].shared) {
      Group& group = groups_[static_cast<std::size_t>(g)];
      if (!group.solution) {
        ++stats_.groups_solved;
        group.solution = solve_group(*group.key, group.views, group.wavelengths);
      }
      from_group = functions_from_group(*group.solution, in, solution);
    }
  }
  if (from_group) {
    ++stats_.functions_from_groups;
    trace = SolveTrace{};
    trace.ier.error_flag = in.scalars.entry_error_flag;
  } else {
    ++stats_.functions_solved;
    solution = atmospheric_functions_of_band(in, threads, trace);
  }
  if (entries_.size() >= max_entries_) {
    // The oldest left out.
    const int oldest = order_.front();
    order_.pop_front();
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

int SolutionCache::find_group(const SolutionInputs& key, std::uint64_t hash) const {
  const auto [first, last] = groups_by_hash_.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    if (*groups_[static_cast<std::size_t>(it->second)].key == key) return it->second;
  }
  return -1;
}

int SolutionCache::plan_view(const SolutionInputs& in) {
  if (!groupable(in)) return -1;
  take_group_key(in, key_work());
  const std::uint64_t h = hash_of(key_work());
  int g = find_group(key_work(), h);
  if (g < 0) {
    g = static_cast<int>(groups_.size());
    Group group;
    group.hash = h;
    group.key = std::make_unique<SolutionInputs>(key_work());
    group.views.first_azimuth.push_back(0);
    groups_.push_back(std::move(group));
    groups_by_hash_.emplace(h, g);
  }
  Group& group = groups_[static_cast<std::size_t>(g)];
  // Shared once two scenes differ in their view, azimuth or wavelengths.
  if (group.planned > 0 && !group.shared) {
    group.shared = std::memcmp(&group.wavelengths, &in.needed, sizeof in.needed) != 0 ||
                   !same(group.first_mu_v, in.scalars.mu_v) ||
                   !same(group.first_azimuth, in.scalars.rel_azimuth);
  }
  if (group.planned++ == 0) {
    group.first_mu_v = in.scalars.mu_v;
    group.first_azimuth = in.scalars.rel_azimuth;
  }
  for (int l = first_wl_uv; l <= n_wl_disc; ++l) {
    if (in.needed(l) != 0) group.wavelengths(l) = 1;
  }
  ViewSet& v = group.views;
  const float mu = in.scalars.mu_v, az = in.scalars.rel_azimuth;
  int view = -1;
  for (int k = 0; k < v.count(); ++k) {
    if (same(v.mu_v[static_cast<std::size_t>(k)], mu)) view = k;
  }
  if (view < 0) {
    v.mu_v.push_back(mu);
    v.first_azimuth.push_back(v.first_azimuth.back());
    view = v.count() - 1;
  }
  const int from = v.first_azimuth[static_cast<std::size_t>(view)];
  const int to = v.first_azimuth[static_cast<std::size_t>(view) + 1];
  for (int a = from; a < to; ++a) {
    if (same(v.azimuth[static_cast<std::size_t>(a)], az)) return g;
  }
  v.azimuth.insert(v.azimuth.begin() + to, az);
  for (std::size_t k = static_cast<std::size_t>(view) + 1; k < v.first_azimuth.size(); ++k) {
    ++v.first_azimuth[k];
  }
  return g;
}

void SolutionCache::release_group(int group) {
  Group& g = groups_.at(static_cast<std::size_t>(group));
  g.released = true;
  g.solution.reset();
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

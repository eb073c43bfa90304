/*
 * Sorts the scenes of a batch into groups by a key taken from their inputs, so that one solve can
 * serve a whole group. Planning finds or makes the group and merges the scene's view, azimuth and
 * wavelengths into it; solve computes the group's solution from what was merged, and solved_for
 * finds it again through the same key and hash. Scenes must be planned before their group is
 * solved, since a kept solution is not extended. Group numbers are positions in groups_, which
 * never shrinks, so they stay valid.
 */
#include "solution/group_table.h"

#include <cstring>
#include <utility>

namespace dov {

namespace {

bool same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

int GroupTable::find(const SolutionInputs& key, std::uint64_t hash) const {
  const auto [first, last] = by_hash_.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    if (*groups_[static_cast<std::size_t>(it->second)].key == key) return it->second;
  }
  return -1;
}

int GroupTable::plan(const SolutionInputs& in) {
  if (!groupable(in)) return -1;
  if (!key_work_) key_work_ = std::make_unique<SolutionInputs>();
  take_group_key(in, *key_work_);
  const int g = group_of_key(*key_work_, hash_of(*key_work_));
  if (g >= 0) add_scene(g, in);
  return g;
}

int GroupTable::group_of_key(const SolutionInputs& key, std::uint64_t h) {
  int g = find(key, h);
  if (g >= 0) return g;
  if (groups_.size() >= max_groups_) return -1;
  g = static_cast<int>(groups_.size());
  Group group;
  group.hash = h;
  group.key = std::make_unique<SolutionInputs>(key);
  // Holds where each view's run of azimuths starts, plus a final end entry, so a group without
  // views has the single entry 0.
  group.views.first_azimuth.push_back(0);
  groups_.push_back(std::move(group));
  by_hash_.emplace(h, g);
  return g;
}

void GroupTable::add_scene(int g, const SolutionInputs& in) {
  Group& group = groups_[static_cast<std::size_t>(g)];
  // Shared once two scenes differ in their view, azimuth or wavelengths.
  if (group.planned > 0 && !group.shared) {
    // Until the group is shared, its scenes all match the first one, so comparing with the first
    // scene and the union is enough.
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
    if (same(v.azimuth[static_cast<std::size_t>(a)], az)) return;
  }
  // Appended to its view's run, which moves the later starts up: with starts 0, 2, 3, a new
  // azimuth of view 0 goes in at 2 and the starts become 0, 3, 4.
  v.azimuth.insert(v.azimuth.begin() + to, az);
  for (std::size_t k = static_cast<std::size_t>(view) + 1; k < v.first_azimuth.size(); ++k) {
    ++v.first_azimuth[k];
  }
  return;
}

bool GroupTable::worth_solving(int g, bool several_scenes) const {
  const Group& group = groups_.at(static_cast<std::size_t>(g));
  return group.shared || (several_scenes && group.planned > 1);
}

void GroupTable::solve(int g, int threads) {
  Group& group = groups_.at(static_cast<std::size_t>(g));
  // The released flag keeps a group that was let go from being solved a second time.
  if (group.solution || group.released) return;
  ++groups_solved_;
  group.solution = solve_group(*group.key, group.views, group.wavelengths, threads);
}

void GroupTable::release(int g) {
  Group& group = groups_.at(static_cast<std::size_t>(g));
  group.released = true;
  group.solution.reset();
}

const GroupSolution* GroupTable::solved_for(const SolutionInputs& in,
                                            SolutionInputs& key_work) const {
  if (groups_.empty() || !groupable(in)) return nullptr;
  take_group_key(in, key_work);
  const int g = find(key_work, hash_of(key_work));
  if (g < 0) return nullptr;
  return groups_[static_cast<std::size_t>(g)].solution.get();
}

}  // namespace dov

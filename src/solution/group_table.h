// The groups of a batch's scenes (GroupSolution): planned from the inputs of
// every scene before the scenes run, each shared group solved once before
// the first scene that takes from it, let go after its last.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "solution/group_solution.h"
#include "solution/solution_inputs.h"

namespace dov {

class GroupTable {
 public:
  // A table of at most `max_groups` groups (each keeps its key, about 0.3
  // MB): the scenes of further groups solve alone.
  explicit GroupTable(std::size_t max_groups = default_max_groups) : max_groups_(max_groups) {}
  static constexpr std::size_t default_max_groups = 512;

  // Adds the scene of inputs `in` (its view, azimuth and wavelengths) to its
  // group, made on first use; returns the group's number, or -1 for a scene
  // that is not groupable or beyond the table's groups.
  int plan(const SolutionInputs& in);
  // The same in two steps, for planning on several threads: the group of
  // the key `key` (take_group_key of the scene's inputs) with its hash,
  // made on first use (-1 beyond the table's groups), then the scene's view,
  // azimuth and wavelengths added to it. The caller serializes the calls.
  int group_of_key(const SolutionInputs& key, std::uint64_t hash);
  void add_scene(int g, const SolutionInputs& in);

  // Whether one solve of group g serves more than one distinct scene: its
  // scenes differ in view, azimuth or wavelengths, or (with
  // `several_scenes`) it has more than one scene.
  bool worth_solving(int g, bool several_scenes) const;

  // Solves group g (once) on `threads` threads.
  void solve(int g, int threads);
  // Lets the solution of group g go; its later scenes solve alone.
  void release(int g);

  // The solution of the group of the scene of inputs `in`, if it was solved
  // and is still kept, else null; `key_work` is the caller's work inputs.
  // Reads only: several threads may ask at once while no other member runs.
  const GroupSolution* solved_for(const SolutionInputs& in, SolutionInputs& key_work) const;

  int groups_solved() const { return groups_solved_; }

 private:
  struct Group {
    std::uint64_t hash = 0;
    std::unique_ptr<SolutionInputs> key;
    ViewSet views;
    WavelengthSet wavelengths{};  // the union of its scenes'
    int planned = 0;              // scenes planned
    bool shared = false;          // two of them differ in view, azimuth or wavelengths
    float first_mu_v = 0, first_azimuth = 0;
    std::unique_ptr<GroupSolution> solution;  // once solved
    bool released = false;
  };
  int find(const SolutionInputs& key, std::uint64_t hash) const;

  std::size_t max_groups_;
  std::vector<Group> groups_;
  std::unordered_multimap<std::uint64_t, int> by_hash_;
  std::unique_ptr<SolutionInputs> key_work_;
  int groups_solved_ = 0;
};

}  // namespace dov

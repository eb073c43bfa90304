// The scattering solutions of a batch of scenes, each kept with the inputs it
// was solved from and what its solve wrote: a scene whose inputs equal an
// earlier scene's takes that solution and writes the same messages, so that
// it ends exactly as its own solve would have left it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "dov/dov.h"
#include "run/run_storage.h"
#include "solution/group_table.h"
#include "solution/scattering_solution.h"
#include "solution/solution_inputs.h"

namespace dov {

class SolutionCache {
 public:
  // Keeps the solutions of at most `max_entries` distinct inputs (at least
  // 1), the oldest left out first: a batch's memory stays bounded (about
  // 0.3 MB an entry) whatever its length, and a scene whose solution was left
  // out solves it again, to the same result.
  explicit SolutionCache(std::size_t max_entries = default_max_entries)
      : max_entries_(max_entries < 1 ? 1 : max_entries) {}
  static constexpr std::size_t default_max_entries = 64;

  // The solution of the atmospheric functions of `in` with the trace of its
  // solve: an earlier scene's, or solved now (on `threads` threads) and kept.
  // The depths at the equivalent wavelength are left to the caller.
  // A solve that throws is not kept (a later scene solves again and fails
  // alike); its trace then holds what it wrote before the throw. Returns the
  // entry of the functions, for the sky of a bidirectional ground.
  int functions(const SolutionInputs& in, int threads, ScatteringSolution& solution,
                SolveTrace& trace);

  // The solution with the sky of a bidirectional ground solved on it, for the
  // functions of `entry` with their depths at `wl_eq`, and the inputs `in` as
  // they stand at the sky's solve.
  void ground_sky(int entry, float wl_eq, const SolutionInputs& in, ScatteringSolution& solution,
                  SolveTrace& trace);

  // The depths at the equivalent wavelength `wl_eq` into the solution of the
  // functions of `entry` (equivalent_wavelength_depths): an earlier scene's
  // of the same entry and wavelength, or computed now and kept.
  void equivalent(int entry, float wl_eq, const SolutionInputs& in, ScatteringSolution& solution);

  const BatchStats& stats() const { return stats_; }

  // The groups of the batch, solved before their scenes run (GroupTable):
  // a scene whose group was solved takes its functions from it.
  const GroupTable* groups = nullptr;

  // While probing, functions() copies its inputs here and throws
  // ProbeStop instead of solving: the run ends where its solve would start.
  struct ProbeStop {};
  SolutionInputs* probe = nullptr;

  // Inputs written over by each scene of the batch in turn.
  SolutionInputs& inputs_buffer() {
    if (!inputs_buffer_) inputs_buffer_ = std::make_unique<SolutionInputs>();
    return *inputs_buffer_;
  }

  // The memory the batch's runs are made in, one after the other.
  RunStorage& run_storage() { return run_storage_; }

 private:
  RunStorage run_storage_;
  std::unique_ptr<SolutionInputs> inputs_buffer_;
  // Work inputs for the group keys, made on first use.
  std::unique_ptr<SolutionInputs> key_work_;
  SolutionInputs& key_work();

  struct Solved {
    float wl_eq = 0;  // a sky's: the equivalent wavelength of its depths
    SolutionInputs inputs;
    ScatteringSolution solution;
    SolveTrace trace;
  };
  struct Equivalent {
    float wl_eq = 0;
    EquivalentWavelengthDepths depths;
    DoviPolar phase_equivalent;
  };
  struct Entry {
    std::uint64_t hash = 0;
    Solved functions;
    std::vector<std::unique_ptr<Equivalent>> equivalents;
    std::vector<std::unique_ptr<Solved>> skies;  // by the inputs at the sky's solve
  };
  std::size_t max_entries_;
  int next_id_ = 0;
  std::unordered_map<int, std::unique_ptr<Entry>> entries_;  // by id
  std::deque<int> order_;                                    // ids, oldest first
  std::unordered_multimap<std::uint64_t, int> by_hash_;
  BatchStats stats_;
};

}  // namespace dov

// The memory of one Run at a time, kept from one run to the next of a batch:
// a run's records are large (about 0.6 MB, the phase tables), and fresh
// memory for each run of a long batch costs its page faults and its return
// to the system.
#pragma once

#include <cstddef>
#include <new>
#include <ostream>

#include "run/run.h"

namespace dov {

class RunStorage {
 public:
  RunStorage() = default;
  RunStorage(const RunStorage&) = delete;
  RunStorage& operator=(const RunStorage&) = delete;
  ~RunStorage() {
    release();
    if (memory_) ::operator delete (memory_, std::align_val_t{alignof(Run)});
  }

  // A new Run (as Run(report) makes it) in the kept memory; the previous one
  // must have been released.
  Run& make(std::ostream& report) {
    release();
    if (!memory_) memory_ = ::operator new (sizeof(Run), std::align_val_t{alignof(Run)});
    run_ = new (memory_) Run(report);
    return *run_;
  }
  // Ends the current Run, if any.
  void release() {
    if (run_) run_->~Run();
    run_ = nullptr;
  }

 private:
  void* memory_ = nullptr;
  Run* run_ = nullptr;
};

}  // namespace dov

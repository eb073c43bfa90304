// A small fork-join helper: independent tasks on a few threads. Each task
// writes only its own slot, fixed before the start, so the outcome does not
// depend on the number of threads or on the order the tasks run in.
#pragma once

#include <functional>

namespace dov {

// The processors this process may run on (at least 1).
int available_cores();

// A thread count as a run holds it: 0 or below means every available core.
int resolve_threads(int threads);

// Runs task(0) .. task(n_tasks - 1) on up to `threads` threads (the calling
// thread included) and returns when all are done. A task must not throw.
void parallel_for(int n_tasks, int threads, const std::function<void(int)>& task);

}  // namespace dov

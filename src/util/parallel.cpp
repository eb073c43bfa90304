/*
 * Runs indexed tasks on a fork-join pool whose threads draw the next index from a shared atomic
 * counter, and finds the default thread count from the process's CPU affinity.
 */
#include "util/parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace dov {

int available_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

int resolve_threads(int threads) { return threads > 0 ? threads : available_cores(); }

void parallel_for(int n_tasks, int threads, const std::function<void(int)>& task) {
  // With no tasks this is 0 or less, and the serial loop does nothing.
  const int n_threads = std::min(std::max(threads, 1), n_tasks);
  if (n_threads <= 1) {
    for (int i = 0; i < n_tasks; ++i) task(i);
    return;
  }
  std::atomic<int> next{0};
  auto worker = [&] {
    // The atomic increment hands out each index once.
    for (int i = next++; i < n_tasks; i = next++) task(i);
  };
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(n_threads - 1));
  for (int t = 1; t < n_threads; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& t : pool) t.join();
}

}  // namespace dov

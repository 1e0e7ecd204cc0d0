#include "engine/parallel.h"

#include <algorithm>
#include <atomic>
#include <sched.h>
#include <thread>

namespace trellion {

namespace {
std::atomic<unsigned> chosen{0}; // 0: the default
} // namespace

unsigned AvailableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0)
      return static_cast<unsigned>(count);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

unsigned DefaultParallel() { return std::min(AvailableProcessors(), kMaxParallel); }

unsigned Parallel() {
  const unsigned n = chosen.load(std::memory_order_relaxed);
  // More threads than processors would only take turns on them, each with its share of the work
  // to merge again: the processors there are bound what is asked.
  return n > 0 ? std::min(n, AvailableProcessors()) : DefaultParallel();
}

void SetParallel(unsigned threads) { chosen.store(threads, std::memory_order_relaxed); }

} // namespace trellion

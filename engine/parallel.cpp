#include "engine/parallel.h"

#include <algorithm>
#include <sched.h>
#include <thread>

namespace trellion {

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

unsigned DefaultParallel() {
  return std::min(AvailableProcessors(), kMaxParallel);
}

unsigned ThreadsFor(unsigned asked) {
  // More threads than processors would only take turns on them, each with its share of the work
  // to merge again: the processors there are bound what is asked.
  return asked > 0 ? std::min(asked, AvailableProcessors()) : DefaultParallel();
}

} // namespace trellion

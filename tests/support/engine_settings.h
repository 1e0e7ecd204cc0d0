// Run settings for tests that drive one engine directly.
#pragma once

#include "engine/parallel.h"
#include "engine/run_settings.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace trellion {

// The settings of `job` with the buffer, the threads (0: the default) and the merge fan-in given.
inline RunSettings EngineSettings(const JobFields& job, std::uint32_t buffer, unsigned threads = 0,
                                  std::size_t fanIn = 256) {
  RunSettings settings(job, threads > 0 ? threads : DefaultParallel());
  settings.bufferSize = buffer;
  settings.mergeFanIn = fanIn;
  return settings;
}

} // namespace trellion

// How many threads a run may use.
//
// By default the processors this process may run on (its affinity mask), up to kMaxParallel; the
// command line's --parallel and the desktop program's TRELLION_PARALLEL ask for a number, which
// those processors bound. A run takes its number once, in its settings (run_settings.h). With 1
// every step runs on the calling thread alone. The number changes how the work is shared, never
// the bytes written.
#pragma once

namespace trellion {

// More threads than this stop paying: see bench/RESULTS.md.
constexpr unsigned kMaxParallel = 16;

// The processors this process may run on now, at least 1.
unsigned AvailableProcessors();

// The default number of threads: AvailableProcessors(), at most kMaxParallel.
unsigned DefaultParallel();

// The threads a run is asked to use (--parallel, TRELLION_PARALLEL); 0: the default.
struct RunThreads {
  unsigned asked = 0;
};

// The number of threads a run uses when `asked` for (0: the default), at least 1: no more than
// AvailableProcessors().
unsigned ThreadsFor(unsigned asked);

} // namespace trellion

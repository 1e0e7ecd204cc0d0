// How many threads a run may use.
//
// By default the processors this process may run on (its affinity mask), up to kMaxParallel; the
// command line's --parallel and the desktop program's TRELLION_PARALLEL set it, up to those
// processors. With 1 every step
// runs on the calling thread alone. The number changes how the work is shared, never the bytes
// written.
#pragma once

namespace trellion {

// More threads than this stop paying: see bench/RESULTS.md.
constexpr unsigned kMaxParallel = 16;

// The processors this process may run on now, at least 1.
unsigned AvailableProcessors();

// The default number of threads: AvailableProcessors(), at most kMaxParallel.
unsigned DefaultParallel();

// The number of threads the run uses, at least 1: the number set, but no more than
// AvailableProcessors().
unsigned Parallel();

// Sets the number of threads (0: the default). Takes effect for work started afterwards.
void SetParallel(unsigned threads);

} // namespace trellion

// Stopping a run when the user asks: the file in progress is abandoned by unwinding, so that its
// buffers, run files and unfinished output go the way they go for any failure, and the run's loop
// starts no further file.
#pragma once

#include "base/host.h"

namespace trellion {

// Thrown where the core notices that the user asked to stop the run.
struct RunCancelled {};

// Throws RunCancelled once the user has asked to stop the run.
inline void ThrowIfCancelled(const Host& host) {
  if (host.cancelRequested())
    throw RunCancelled{};
}

} // namespace trellion

#include "engine/quiet_thread.h"

#include <atomic>
#include <pthread.h>

namespace trellion {

static std::atomic<unsigned long> threadsStarted{0};

unsigned long QuietThreadsStarted() {
  return threadsStarted.load();
}

void NoteQuietThreadStarted() {
  threadsStarted.fetch_add(1, std::memory_order_relaxed);
}

SignalsBlocked::SignalsBlocked() {
  // The asynchronous signals only: a fault a thread raises itself (SIGSEGV, SIGBUS, ...) is
  // delivered to it whatever the mask, and blocked it would end the process without the handler
  // that removes the files in the making.
  sigset_t asynchronous;
  sigfillset(&asynchronous);
  for (int fault : {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS})
    sigdelset(&asynchronous, fault);
  ::pthread_sigmask(SIG_BLOCK, &asynchronous, &saved_);
}

SignalsBlocked::~SignalsBlocked() {
  ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

} // namespace trellion

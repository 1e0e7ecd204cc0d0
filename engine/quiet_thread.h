// Starting the engine's helper threads.
//
// Signals are handled on the thread that runs the job: the interrupt cleanup there removes the
// files the job has in the making, and only that thread creates, tracks and renames them. Every
// other thread therefore starts with the asynchronous signals blocked (a fault it raises itself
// still reaches the handler, on that thread), and whoever starts one gets its own
// signal mask back unchanged, however the start ends.
#pragma once

#include <csignal>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace trellion {

// Blocks the asynchronous signals in the calling thread while it lives; restores the mask it found.
class SignalsBlocked {
public:
  SignalsBlocked();
  ~SignalsBlocked();
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
  sigset_t saved_;
};

// The number of threads StartQuietThread has started in this process.
unsigned long QuietThreadsStarted();
void NoteQuietThreadStarted();

// Starts `body` on a new thread with the asynchronous signals blocked. An empty thread when none is to be had
// (the process's thread limit, or no memory for it): every caller can then do the work itself.
// Any other exception from the start (one thrown by copying `body`) is passed on. The calling
// thread's signal mask is the same afterwards on every path.
template <class Body> std::thread StartQuietThread(Body&& body) {
  SignalsBlocked blocked; // the new thread inherits the mask in force when it is made
  try {
    std::thread started(std::forward<Body>(body));
    NoteQuietThreadStarted();
    return started;
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  return std::thread();
}

} // namespace trellion

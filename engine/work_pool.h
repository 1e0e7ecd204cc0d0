// The threads of one run.
//
// A run is given a number of threads. With one, everything happens on the calling thread. With N
// of 2 or more, the run has a pool of at most N workers beside the calling thread, which hands out
// the work, talks to the host and creates, renames and removes files. Every piece of work done
// beside the calling thread is a task of that pool: the files in flight, the parts of a sort, the
// run writer, the output writer's helpers, the groups of a merge pass, the removal of run files.
// A task gets an idle worker, or a new one while the pool has fewer than N; otherwise it gets none
// and whoever asked does the work itself (every user of the pool can). So the run never has more
// than N threads beside the calling thread, however its steps nest or follow each other, and a
// worker serves one step after another instead of a thread being started for each.
//
// A task's failure is kept with it and comes back to the thread that joins it: no exception ends a
// worker. Workers start with the asynchronous signals blocked (quiet_thread.h).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace trellion {

class WorkPool {
  struct Task;

public:
  // A task handed to the pool; joined at the latest when it is destroyed.
  class Handle {
  public:
    Handle() = default;
    Handle(Handle&& other) noexcept;
    Handle& operator=(Handle&& other) noexcept;
    ~Handle();
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    // True while the task has a worker and has not been joined.
    bool joinable() const { return task_ != nullptr; }
    // Waits for the task to end; its failure, if any, is failure() from then on.
    void join();
    // What the joined task threw; null when it ended normally.
    std::exception_ptr failure() const { return failure_; }

  private:
    friend class WorkPool;
    Handle(std::shared_ptr<Task> task, WorkPool* pool) : task_(std::move(task)), pool_(pool) {}
    std::shared_ptr<Task> task_;
    WorkPool* pool_ = nullptr;
    std::exception_ptr failure_;
  };

  // The pool of a run on `threads` threads: up to that many workers when it is 2 or more, none
  // otherwise. Workers are started when first needed.
  explicit WorkPool(unsigned threads);
  // Waits for the tasks handed out and ends the workers.
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  // The most workers the pool has.
  unsigned workers() const { return most_; }
  // Hands `body` to an idle worker, or to a new one while there are fewer than workers(); a
  // handle that is not joinable when none is to be had (the limit, or no thread or memory for
  // one), and the caller then does the work itself.
  Handle tryStart(std::function<void()> body);

private:
  void workerLoop();

  const unsigned most_;
  std::mutex mutex_;
  std::condition_variable wake_; // workers: a task or the end
  std::condition_variable done_; // joiners: a task ended
  std::deque<std::shared_ptr<Task>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0; // workers waiting for a task
  bool ending_ = false;
};

// `body` as a task of `pool`; not joinable without a pool (the caller then does the work itself).
inline WorkPool::Handle StartTask(WorkPool* pool, std::function<void()> body) {
  return pool ? pool->tryStart(std::move(body)) : WorkPool::Handle();
}

} // namespace trellion

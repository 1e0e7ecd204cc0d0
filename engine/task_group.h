// Work shared out for one step of a sort: the tasks of a group run side by side, and whatever one
// of them throws comes back to the thread that waits for the group.
//
// Each task gets a worker of the run's pool when one is to be had (work_pool.h); one that gets none
// runs on the calling thread when it waits, so the work is done either way. wait() returns once every task
// has ended and passes on the first failure in the order the tasks were given. A group left without wait()
// (the calling thread failed meanwhile) still waits for its running tasks, which may use what the caller's
// frame holds, and drops the tasks not started and their failures.
#pragma once

#include "engine/work_pool.h"

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace trellion {

class TaskGroup {
public:
  // Tasks go to `pool`'s workers; without a pool all run in wait().
  explicit TaskGroup(WorkPool* pool) : pool_(pool) {}
  ~TaskGroup();
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  // Starts `task`, or keeps it for wait() when no thread is to be had.
  void run(std::function<void()> task);
  // Runs the tasks kept, waits for the others, and throws the first failure of any.
  void wait();

private:
  struct Task {
    std::function<void()> body;
    std::exception_ptr failure;
    WorkPool::Handle handle; // not joinable: kept for wait()
  };
  void joinAll();

  WorkPool* pool_;
  // Stable addresses: a running task uses its own entry.
  std::vector<std::unique_ptr<Task>> tasks_;
};

} // namespace trellion

// Work shared out for one step of a sort: the tasks of a group run side by side, and whatever one
// of them throws comes back to the thread that waits for the group.
//
// Each task gets a thread of its own when one is to be had (started with the asynchronous signals
// blocked, quiet_thread.h); one that gets none runs on the calling thread when it waits, so the
// work is done either way. wait() returns once every task has ended and passes on the first
// failure in the order the tasks were given. A group left without wait() (the calling thread
// failed meanwhile) still waits for its running tasks, which may use what the caller's frame
// holds, and drops the tasks not started and their failures.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace trellion {

class TaskGroup {
public:
  TaskGroup() = default;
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
    std::thread thread; // not joinable: kept for wait()
  };
  void joinAll();

  // Stable addresses: a running task writes its failure into its own entry.
  std::vector<std::unique_ptr<Task>> tasks_;
};

} // namespace trellion

#include "engine/quiet_thread.h"
#include "engine/task_group.h"
#include "engine/work_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

using namespace trellion;

namespace {
// Holds the tasks that wait on it until released.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  void wait() {
    std::unique_lock<std::mutex> lock(mutex);
    opened.wait(lock, [this] { return open; });
  }
  void release() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      open = true;
    }
    opened.notify_all();
  }
};
} // namespace

TEST(WorkPool, NeverMoreWorkersThanTheRunsThreadsAndNoneForOne) {
  for (unsigned threads : {1u, 2u, 3u}) {
    WorkPool pool(threads);
    Gate gate;
    std::atomic<int> running{0};
    std::vector<WorkPool::Handle> started;
    // Busy tasks hold every worker; one more gets none, and whoever asked does it.
    for (int i = 0; i < 6; ++i) {
      WorkPool::Handle h = pool.tryStart([&] {
        ++running;
        gate.wait();
      });
      if (h.joinable())
        started.push_back(std::move(h));
    }
    EXPECT_EQ(started.size(), threads >= 2 ? threads : 0u) << threads;
    gate.release();
    for (WorkPool::Handle& h : started)
      h.join();
    EXPECT_EQ(running.load(), static_cast<int>(started.size()));
  }
}

TEST(WorkPool, WorkersServeOneTaskAfterAnotherAndFailuresComeBackToTheJoiner) {
  WorkPool pool(2);
  const unsigned long before = QuietThreadsStarted();
  for (int i = 0; i < 50; ++i) {
    WorkPool::Handle h = pool.tryStart([i] {
      if (i % 7 == 3)
        throw std::runtime_error("task failed");
    });
    ASSERT_TRUE(h.joinable());
    h.join();
    EXPECT_EQ(h.failure() != nullptr, i % 7 == 3) << i;
  }
  // One task at a time needs one worker, started once.
  EXPECT_EQ(QuietThreadsStarted() - before, 1u);
}

TEST(WorkPool, AStepInsideATaskOfABusyPoolIsDoneByTheTaskItself) {
  // A task that shares its own work out while every worker is taken: its group runs in wait().
  WorkPool pool(2);
  std::atomic<int> parts{0};
  std::vector<WorkPool::Handle> outer;
  for (int t = 0; t < 2; ++t)
    outer.push_back(pool.tryStart([&] {
      TaskGroup group(&pool);
      for (int p = 0; p < 4; ++p)
        group.run([&] { ++parts; });
      group.wait();
    }));
  for (WorkPool::Handle& h : outer) {
    ASSERT_TRUE(h.joinable());
    h.join();
    EXPECT_EQ(h.failure(), nullptr);
  }
  EXPECT_EQ(parts.load(), 8);
}

#include "engine/task_group.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

using namespace trellion;

TEST(TaskGroup, EveryTaskEndsBeforeTheFirstFailureInTaskOrderComesBack) {
  // Fewer workers than tasks: some run on the waiting thread, and the order of failures holds.
  WorkPool pool(2);
  TaskGroup group(&pool);
  std::atomic<int> ended{0};
  for (int i = 0; i < 6; ++i)
    group.run([i, &ended] {
      ++ended;
      if (i == 2 || i == 4)
        throw std::runtime_error("task " + std::to_string(i));
    });
  try {
    group.wait();
    FAIL() << "no failure came back";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "task 2");
  }
  EXPECT_EQ(ended.load(), 6);
  // The group is empty again: it takes new work, and the old failures are gone.
  group.run([&ended] { ++ended; });
  EXPECT_NO_THROW(group.wait());
  EXPECT_EQ(ended.load(), 7);
}

TEST(TaskGroup, AGroupLeftWithoutWaitingWaitsForItsRunningTasks) {
  std::atomic<bool> release{false}, done{false};
  {
    WorkPool pool(2);
    TaskGroup group(&pool);
    group.run([&] {
      while (!release.load())
        std::this_thread::yield();
      done = true;
    });
    release = true;
  }
  EXPECT_TRUE(done.load());
}

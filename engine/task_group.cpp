#include "engine/task_group.h"

#include <memory>
#include <utility>

namespace trellion {

TaskGroup::~TaskGroup() {
  joinAll();
}

void TaskGroup::run(std::function<void()> task) {
  tasks_.reserve(tasks_.size() + 1); // a started task is never dropped by a failed push_back
  auto entry = std::make_unique<Task>();
  entry->body = std::move(task);
  Task* t = entry.get();
  entry->handle = StartTask(pool_, [t] { t->body(); });
  tasks_.push_back(std::move(entry));
}

void TaskGroup::joinAll() {
  for (const std::unique_ptr<Task>& t : tasks_)
    if (t->handle.joinable()) {
      t->handle.join();
      t->failure = t->handle.failure();
    }
}

void TaskGroup::wait() {
  for (const std::unique_ptr<Task>& t : tasks_) {
    if (t->handle.joinable())
      continue; // on a worker
    try {
      t->body();
    } catch (...) {
      t->failure = std::current_exception();
    }
  }
  joinAll();
  std::exception_ptr first;
  for (const std::unique_ptr<Task>& t : tasks_)
    if (t->failure && !first)
      first = t->failure;
  tasks_.clear(); // every task has ended: the group may take new ones
  if (first)
    std::rethrow_exception(first);
}

} // namespace trellion

#include "engine/task_group.h"

#include "engine/quiet_thread.h"

#include <memory>
#include <utility>

namespace trellion {

TaskGroup::~TaskGroup() {
  joinAll();
}

void TaskGroup::run(std::function<void()> task) {
  tasks_.reserve(tasks_.size() + 1); // a started thread is never dropped joinable by a failed push
  auto entry = std::make_unique<Task>();
  entry->body = std::move(task);
  Task* t = entry.get();
  entry->thread = StartQuietThread([t] {
    try {
      t->body();
    } catch (...) {
      t->failure = std::current_exception();
    }
  });
  tasks_.push_back(std::move(entry));
}

void TaskGroup::joinAll() {
  for (const std::unique_ptr<Task>& t : tasks_)
    if (t->thread.joinable())
      t->thread.join();
}

void TaskGroup::wait() {
  for (const std::unique_ptr<Task>& t : tasks_) {
    if (t->thread.joinable() || t->failure)
      continue;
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

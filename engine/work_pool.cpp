/*
 * Runs tasks on up to most_ worker threads, started when first needed, and lets whoever handed out
 * a task wait for it through its Handle. tryStart queues a shared Task and wakes or starts a
 * worker; workerLoop runs it outside the lock and marks it done under mutex_, which Handle::join
 * waits for before it takes the failure.
 */
#include "engine/work_pool.h"

#include "engine/quiet_thread.h"

#include <new>
#include <utility>

namespace trellion {

struct WorkPool::Task {
  std::function<void()> body;
  std::exception_ptr failure;
  bool done = false; // under the pool's lock
};

WorkPool::Handle::Handle(Handle&& other) noexcept
    : task_(std::move(other.task_)), pool_(other.pool_), failure_(std::move(other.failure_)) {
  other.task_ = nullptr;
}

WorkPool::Handle& WorkPool::Handle::operator=(Handle&& other) noexcept {
  if (this != &other) {
    if (joinable())
      join();
    task_ = std::move(other.task_);
    other.task_ = nullptr;
    pool_ = other.pool_;
    failure_ = std::move(other.failure_);
  }
  return *this;
}

WorkPool::Handle::~Handle() {
  if (joinable())
    join();
}

void WorkPool::Handle::join() {
  {
    std::unique_lock<std::mutex> lock(pool_->mutex_);
    pool_->done_.wait(lock, [this] { return task_->done; });
  }
  failure_ = task_->failure;
  task_.reset();
}

// With 1 or 0 threads most_ is 0, so no worker is ever started and every handle from tryStart
// comes back not joinable.
WorkPool::WorkPool(unsigned threads) : most_(threads >= 2 ? threads : 0) {}

WorkPool::~WorkPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_)
    t.join();
}

WorkPool::Handle WorkPool::tryStart(std::function<void()> body) {
  std::shared_ptr<Task> task;
  try {
    task = std::make_shared<Task>();
  } catch (const std::bad_alloc&) {
    return {};
  }
  task->body = std::move(body);
  std::unique_lock<std::mutex> lock(mutex_);
  // Idle workers beyond the tasks already queued will take this one: 2 idle with 1 queued leaves
  // one free, so no thread is started.
  const bool idleWorker = idle_ > queue_.size();
  if (!idleWorker && threads_.size() >= most_)
    return {};
  try {
    if (!idleWorker)
      threads_.reserve(threads_.size() + 1); // a started thread is never dropped joinable
    queue_.push_back(task);
  } catch (const std::bad_alloc&) {
    return {};
  }
  if (!idleWorker) {
    std::thread worker = StartQuietThread([this] { workerLoop(); });
    if (!worker.joinable()) {
      // Taken back so that no worker runs a task the caller will now do itself.
      queue_.pop_back();
      return {};
    }
    threads_.push_back(std::move(worker));
  }
  lock.unlock();
  wake_.notify_one();
  return Handle(std::move(task), this);
}

void WorkPool::workerLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
    --idle_;
    if (queue_.empty())
      return; // the pool's end, with every task handed out done
    std::shared_ptr<Task> task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      task->body();
    } catch (...) {
      task->failure = std::current_exception();
    }
    task->body = nullptr; // what it holds goes before the task is said to be done
    lock.lock();
    task->done = true;
    // Every joiner waits on this one condition, so all are woken and each rechecks its own task's
    // mark.
    done_.notify_all();
  }
}

} // namespace trellion

/*
 * QueueDispatcher keeps two queues under one mutex: tasks to run now, and delayed tasks with their
 * due time. Post and PostAfter append and wake any waiter through posted_. RunPending first moves
 * the delayed tasks that are already due into the run queue, then takes tasks one at a time and
 * runs each outside the lock. RunUntil alternates RunPending with a wait that ends on a post, on
 * the next due time or on the deadline.
 */
#include "base/dispatcher.h"

#include <algorithm>

namespace kz {

void QueueDispatcher::Post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  posted_.notify_all();
}

void QueueDispatcher::PostAfter(std::chrono::milliseconds delay, std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    delayed_.push_back({std::chrono::steady_clock::now() + delay, std::move(task)});
  }
  posted_.notify_all();
}

int QueueDispatcher::RunPending() {
  int ran = 0;
  {
    // Only those due now: a task that posts itself again for later does not keep this running.
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    for (auto it = delayed_.begin(); it != delayed_.end();) {
      if (it->due > now) {
        ++it;
        continue;
      }
      tasks_.push_back(std::move(it->task));
      it = delayed_.erase(it);
    }
  }
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) return ran;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // The task runs with the lock released, so it can post again; tasks it posts run before this
    // call returns.
    task();
    ++ran;
  }
}

bool QueueDispatcher::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    RunPending();
    if (done()) return true;
    std::unique_lock lock(mutex_);
    auto wake = deadline;
    for (const Delayed& delayed : delayed_) wake = std::min(wake, delayed.due);
    // A timeout that was only the earliest due time loops back so RunPending runs that task; only
    // a timeout at the deadline itself ends the run, with done() checked one last time.
    if (!posted_.wait_until(lock, wake, [this] { return !tasks_.empty(); }) && wake == deadline) return done();
  }
}

}  // namespace kz

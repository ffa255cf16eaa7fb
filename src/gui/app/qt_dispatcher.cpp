/*
 * Holds posted tasks by number under the lock; Run takes a task out before calling it, so each
 * number runs at most once and a task can post another without waiting on the lock.
 */
#include "gui/app/qt_dispatcher.h"

namespace kzgui {

std::uint64_t DispatchReceiver::Add(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  const std::uint64_t number = next_++;
  tasks_.emplace(number, std::move(task));
  return number;
}

void DispatchReceiver::Run(quint64 number) {
  std::function<void()> task;
  {
    std::lock_guard lock(mutex_);
    auto found = tasks_.find(number);
    if (found == tasks_.end()) return;
    task = std::move(found->second);
    tasks_.erase(found);
  }
  task();
}

}  // namespace kzgui

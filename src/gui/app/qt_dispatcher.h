#pragma once
// The dispatcher to the window thread: a task posted from any thread runs on the window thread's
// event loop, in the order posted.
#include <QObject>
#include <QTimer>
#include <memory>

#include "base/dispatcher.h"

namespace kzgui {

class QtDispatcher : public kz::Dispatcher {
 public:
  QtDispatcher() : receiver_(std::make_unique<QObject>()) {}
  void Post(std::function<void()> task) override {
    QMetaObject::invokeMethod(receiver_.get(), std::move(task), Qt::QueuedConnection);
  }
  void PostAfter(std::chrono::milliseconds delay, std::function<void()> task) override {
    // The timer is made on the window thread, whose event loop runs it.
    QObject* receiver = receiver_.get();
    Post([receiver, delay, task = std::move(task)]() mutable {
      QTimer::singleShot(delay, receiver, std::move(task));
    });
  }

 private:
  // Lives on the thread that made the dispatcher, which is where the tasks run.
  std::unique_ptr<QObject> receiver_;
};

}  // namespace kzgui

#pragma once
// The dispatcher to the window thread: a task posted from any thread runs on the window thread's
// event loop, in the order posted.
//
// The tasks themselves wait in a queue of ours under our own lock, and Qt's queued call carries
// only their number: Qt's hand-over between threads is invisible to ThreadSanitizer (Qt is not
// built for it), ours is not, so a race in what a task carries is still found.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "base/dispatcher.h"

namespace kzgui {

// Runs the dispatcher's tasks on the thread it lives on.
class DispatchReceiver : public QObject {
  Q_OBJECT
 public:
  std::uint64_t Add(std::function<void()> task);

 public slots:
  void Run(quint64 number);

 private:
  std::mutex mutex_;
  std::uint64_t next_ = 0;
  std::map<std::uint64_t, std::function<void()>> tasks_;
};

class QtDispatcher : public kz::Dispatcher {
 public:
  QtDispatcher() : receiver_(std::make_unique<DispatchReceiver>()) {}
  void Post(std::function<void()> task) override {
    const quint64 number = receiver_->Add(std::move(task));
    QMetaObject::invokeMethod(receiver_.get(), "Run", Qt::QueuedConnection, Q_ARG(quint64, number));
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
  std::unique_ptr<DispatchReceiver> receiver_;
};

}  // namespace kzgui

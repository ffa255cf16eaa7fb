#pragma once
// User-visible messages raised by core code (message boxes of start-up, the store, and later the
// worker threads). The window program gives the run's Notifier a handler that shows a dialog;
// without one the text goes to standard error. Each run (and each test) has its own: the services
// carry it, start-up makes it.
#include <functional>
#include <mutex>
#include <string>

namespace kz {

class Dispatcher;

using MessageHandler = std::function<void(const std::string& text)>;

class Notifier {
 public:
  explicit Notifier(MessageHandler handler = {}, Dispatcher* dispatcher = nullptr);
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;

  // With a dispatcher, a message raised on any other thread than the dispatcher's is handed to
  // that thread, so a dialog is only ever made where the window lives.
  void SetHandler(MessageHandler handler, Dispatcher* dispatcher = nullptr);
  void Show(const std::string& text) const;

 private:
  mutable std::mutex mutex_;
  MessageHandler handler_;
  Dispatcher* dispatcher_ = nullptr;
};

}  // namespace kz

/*
 * Show copies the handler and the dispatcher under the lock and calls the handler after releasing
 * it, so SetHandler can change both from any thread while a message is shown.
 */
#include "base/notify.h"

#include <cstdio>

#include "base/dispatcher.h"

namespace kz {

Notifier::Notifier(MessageHandler handler, Dispatcher* dispatcher)
    : handler_(std::move(handler)), dispatcher_(dispatcher) {}

void Notifier::SetHandler(MessageHandler handler, Dispatcher* dispatcher) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
  dispatcher_ = dispatcher;
}

void Notifier::Show(const std::string& text) const {
  MessageHandler handler;
  Dispatcher* dispatcher = nullptr;
  {
    std::lock_guard lock(mutex_);
    handler = handler_;
    dispatcher = dispatcher_;
  }
  if (!handler) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return;
  }
  // Without a dispatcher, or on its thread, the handler runs at once on the caller's thread.
  if (dispatcher && !dispatcher->OnOwnerThread()) {
    dispatcher->Post([handler, text] { handler(text); });
    return;
  }
  handler(text);
}

}  // namespace kz

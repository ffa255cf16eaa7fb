/*
 * Wraps another PointerSettings and remembers each value last read or set, so repeating it never
 * reaches the backend. Each setting is a Slot holding member pointers to the inner getter and
 * setter, so Get and Set serve all three. In kNow the backend call runs under mutex_; in
 * kInBackground, Set marks the value waiting and the worker thread sends it, with backendMutex_
 * keeping backend reads off its writes.
 */
#include "settings/applied_pointer_settings.h"

#include <utility>

namespace kz::settings {

AppliedPointerSettings::AppliedPointerSettings(std::shared_ptr<PointerSettings> inner, Apply apply)
    : inner_(std::move(inner)), apply_(apply) {
  // Only the background mode has a worker; in kNow worker_ stays unjoinable and the destructor
  // returns at once.
  if (apply_ == Apply::kInBackground) worker_ = std::thread([this] { Work(); });
}

AppliedPointerSettings::~AppliedPointerSettings() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    // Set under mutex_, so the worker cannot miss it between its scan and its wait.
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

int AppliedPointerSettings::Get(Slot& slot) {
  std::unique_lock lock(mutex_);
  if (slot.known) return *slot.known;
  if (apply_ == Apply::kNow) {
    slot.known = ((*inner_).*slot.get)();
    return *slot.known;
  }
  // Released so a slow backend read blocks neither Set nor the worker.
  lock.unlock();
  int value;
  {
    std::lock_guard backend(backendMutex_);
    value = ((*inner_).*slot.get)();
  }
  lock.lock();
  if (!slot.known) slot.known = value;  // a set made meanwhile is newer than what was read
  return *slot.known;
}

bool AppliedPointerSettings::Set(Slot& slot, int value) {
  std::unique_lock lock(mutex_);
  // An empty known never equals a value, so after Forget every set goes through.
  if (slot.known == value) return true;
  if (apply_ == Apply::kInBackground) {
    slot.known = value;
    // Overwrites any earlier waiting value: speed 8 then 12 before the worker wakes sends only 12.
    slot.waiting = value;
    lock.unlock();
    wake_.notify_all();
    return true;
  }
  if (((*inner_).*slot.set)(value)) {
    slot.known = value;
    return true;
  }
  // The backend may now hold either value.
  slot.known.reset();
  return false;
}

void AppliedPointerSettings::Work() {
  // Waiting slots are sent in this fixed order.
  Slot* slots[] = {&doubleClick_, &wheelLines_, &speed_};
  std::unique_lock lock(mutex_);
  for (;;) {
    Slot* next = nullptr;
    for (Slot* slot : slots)
      if (slot->waiting) next = next ? next : slot;
    if (!next) {
      busy_ = false;
      wake_.notify_all();
      // Checked only once nothing waits, so the destructor's join lets every waiting change reach
      // the backend.
      if (stopping_) return;
      wake_.wait(lock);
      continue;
    }
    busy_ = true;
    const int value = *next->waiting;
    // Cleared before unlocking, so a Set made during the backend call waits again and is sent next
    // round.
    next->waiting.reset();
    lock.unlock();
    bool applied;
    {
      std::lock_guard backend(backendMutex_);
      applied = ((*inner_).*next->set)(value);
    }
    lock.lock();
    // Forgets only if the refused value is still remembered and nothing newer waits.
    if (!applied && next->known == value && !next->waiting) next->known.reset();
  }
}

bool AppliedPointerSettings::Idle() {
  std::lock_guard lock(mutex_);
  return !busy_ && !doubleClick_.waiting && !wheelLines_.waiting && !speed_.waiting;
}

int AppliedPointerSettings::DoubleClickTime() { return Get(doubleClick_); }
int AppliedPointerSettings::WheelScrollLines() { return Get(wheelLines_); }
int AppliedPointerSettings::MouseSpeed() { return Get(speed_); }

bool AppliedPointerSettings::SetDoubleClickTime(int milliseconds) { return Set(doubleClick_, milliseconds); }
bool AppliedPointerSettings::SetWheelScrollLines(int lines) { return Set(wheelLines_, lines); }
bool AppliedPointerSettings::SetMouseSpeed(int speed) { return Set(speed_, speed); }

void AppliedPointerSettings::Forget() {
  std::lock_guard lock(mutex_);
  // Waiting values are kept, so changes already handed over still reach the backend.
  for (Slot* slot : {&doubleClick_, &wheelLines_, &speed_}) slot->known.reset();
}

}  // namespace kz::settings

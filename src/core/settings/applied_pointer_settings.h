#pragma once
// Pointer settings that reach the desktop only when they change. The settings page applies all
// three values on every slider move and every profile switch; behind each Set of the desktop
// backend there is a settings write or a file write, so repeating a value the desktop already
// has costs a write for nothing.
//
// Remembering is sound because this program is the only one that changes these values while it
// runs. Should that stop being true (the user opened the desktop's own mouse panel, say), Forget()
// makes the next read ask the backend again.
//
// kInBackground hands every change to a thread of its own, so the caller (the window) never
// waits for the desktop: the value is remembered at once, and of several values of one setting
// waiting only the latest reaches the backend.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "settings/pointer_settings.h"

namespace kz::settings {

class AppliedPointerSettings : public PointerSettings {
 public:
  enum class Apply { kNow, kInBackground };
  explicit AppliedPointerSettings(std::shared_ptr<PointerSettings> inner, Apply apply = Apply::kNow);
  // Lets the changes still waiting reach the backend first.
  ~AppliedPointerSettings() override;
  AppliedPointerSettings(const AppliedPointerSettings&) = delete;
  AppliedPointerSettings& operator=(const AppliedPointerSettings&) = delete;

  // The first read of a value asks the backend; later ones answer with the remembered value.
  // (The pages set the values before they read them, so in the background a read finds them.)
  int DoubleClickTime() override;
  int WheelScrollLines() override;
  int MouseSpeed() override;
  // The same value as remembered (last set or read) is not passed on and counts as applied. A
  // failed set forgets the value, since the backend may then hold either the old or the new one.
  // In the background a set counts as applied when handed over; a refusal is found later and
  // forgets the value all the same.
  bool SetDoubleClickTime(int milliseconds) override;
  bool SetWheelScrollLines(int lines) override;
  bool SetMouseSpeed(int speed) override;

  // Drops every remembered value, so each next read and set goes to the backend.
  void Forget();

  // True once no change is waiting for the backend (tests and shutdown).
  bool Idle();

 private:
  using Getter = int (PointerSettings::*)();
  using Setter = bool (PointerSettings::*)(int);
  struct Slot {
    Getter get;
    Setter set;
    std::optional<int> known;
    std::optional<int> waiting;  // handed over, not yet at the backend
  };
  int Get(Slot& slot);
  bool Set(Slot& slot, int value);
  void Work();

  // Held across the backend's calls in kNow, so that what is remembered is always what the
  // backend was last told, even when two threads set the same value at once. In the background
  // only the thread calls the backend's setters, and backendMutex_ keeps reads from overlapping it.
  std::mutex mutex_;
  std::mutex backendMutex_;
  std::condition_variable wake_;
  std::shared_ptr<PointerSettings> inner_;
  const Apply apply_;
  Slot doubleClick_{&PointerSettings::DoubleClickTime, &PointerSettings::SetDoubleClickTime, {}, {}};
  Slot wheelLines_{&PointerSettings::WheelScrollLines, &PointerSettings::SetWheelScrollLines, {}, {}};
  Slot speed_{&PointerSettings::MouseSpeed, &PointerSettings::SetMouseSpeed, {}, {}};
  bool busy_ = false;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace kz::settings

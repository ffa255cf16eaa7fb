#pragma once
// Pointer settings of the running desktop. In a GNOME session (XDG_CURRENT_DESKTOP) whose mouse
// schema is installed, the double-click time and the pointer speed are the desktop's own
// settings, read and written in process through GSettings (a write is handed to the settings
// daemon without waiting for it). What the desktop has no setting for (wheel lines per notch),
// and everything when the schema is missing, is kept in a small file in the data folder so that
// the page shows back what it set.
#include <mutex>
#include <optional>
#include <string>

#include "settings/pointer_settings.h"

struct _GSettings;

namespace kz::settings {

inline constexpr const char* kPointerSettingsFileName = "pointer_settings.ini";
inline constexpr const char* kGnomeMouseSchema = "org.gnome.desktop.peripherals.mouse";

// Where the desktop's schema is looked for.
struct DesktopSchemas {
  bool use = true;         // false: never the desktop, only the file
  std::string folder;      // a folder of compiled schemas; "" is the system's own
  // The session's XDG_CURRENT_DESKTOP (a colon-separated list); the desktop counts only in GNOME.
  std::string currentDesktop;
};

class DesktopPointerSettings : public PointerSettings {
 public:
  // `file`: where the kept values live.
  explicit DesktopPointerSettings(std::string file, DesktopSchemas schemas = {});
  // Hands the desktop any write still on its way.
  ~DesktopPointerSettings() override;
  DesktopPointerSettings(const DesktopPointerSettings&) = delete;
  DesktopPointerSettings& operator=(const DesktopPointerSettings&) = delete;

  int DoubleClickTime() override;
  int WheelScrollLines() override;
  int MouseSpeed() override;
  bool SetDoubleClickTime(int milliseconds) override;
  bool SetWheelScrollLines(int lines) override;
  bool SetMouseSpeed(int speed) override;

  // True when the desktop's settings are reachable (probed once).
  bool UsesDesktop();

  // GNOME's speed runs from -1 to 1 with 0 as the middle.
  static double GnomeSpeedOf(int speed);
  static int SpeedOfGnome(double gnomeSpeed);

 private:
  struct Kept {
    int doubleClick = 500;
    int wheelLines = 3;
    int speed = 10;
  };
  Kept ReadKept() const;
  bool WriteKept(const Kept& kept) const;
  bool UsesDesktopLocked();

  std::mutex mutex_;
  std::string file_;
  DesktopSchemas schemas_;
  int probed_ = -1;  // -1 not yet, 0 no, 1 yes
  _GSettings* desktop_ = nullptr;
};

}  // namespace kz::settings

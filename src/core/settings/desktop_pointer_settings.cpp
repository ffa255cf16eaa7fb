/*
 * Reads and writes the three pointer settings through GSettings' GNOME mouse schema or a small
 * name=value file. UsesDesktopLocked probes once, under mutex_, for a GNOME session whose schema
 * has both keys with the expected types; double-click time and speed then go to GSettings, wheel
 * lines always to the file. Every file access rereads the whole file and every file write rewrites
 * all three values. Setters refuse out-of-range values before taking the lock.
 */
#include "settings/desktop_pointer_settings.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include <gio/gio.h>

#include "base/log.h"
#include "base/paths.h"

namespace kz::settings {
namespace {

// These ranges check both the values read from the file and the values set.
constexpr int kMinDoubleClick = 100;
constexpr int kMaxDoubleClick = 5000;
constexpr int kMaxWheelLines = 100;

// An all-blank text gives ""; "  42\r" gives "42".
std::string Trimmed(std::string text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  size_t end = text.find_last_not_of(" \t\r\n");
  return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

// A number of the kept file; anything but a number reads as nothing.
template <typename T>
std::optional<T> ParseValue(std::string text) {
  text = Trimmed(text);
  // Only the last blank-separated word is parsed: " 1 2" reads 2.
  size_t blank = text.rfind(' ');
  if (blank != std::string::npos) text = text.substr(blank + 1);
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole word must be the number, so "12x" reads as nothing.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Case-insensitive search of the whole list, so "ubuntu:GNOME" counts.
bool IsGnomeSession(const std::string& desktop) {
  std::string upper(desktop);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.find("GNOME") != std::string::npos;
}

bool ValidDoubleClick(int ms) { return ms >= kMinDoubleClick && ms <= kMaxDoubleClick; }
// Besides 1..100, the page-scroll value kWheelPageScroll is accepted.
bool ValidWheelLines(int lines) { return lines == kWheelPageScroll || (lines >= 1 && lines <= kMaxWheelLines); }
bool ValidSpeed(int speed) { return speed >= kMinPointerSpeed && speed <= kMaxPointerSpeed; }

// The schema only if it has both keys with the types read and written here.
GSettingsSchema* LookUpMouseSchema(const DesktopSchemas& schemas) {
  GSettingsSchemaSource* source = nullptr;
  if (schemas.folder.empty()) {
    source = g_settings_schema_source_get_default();
    // The default source is not ours, so it is referenced to balance the unref below.
    if (source) g_settings_schema_source_ref(source);
  } else {
    // No parent source, so only that folder is searched; a folder that cannot be read gives null.
    source = g_settings_schema_source_new_from_directory(schemas.folder.c_str(), nullptr, FALSE, nullptr);
  }
  if (!source) return nullptr;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, kGnomeMouseSchema, TRUE);
  g_settings_schema_source_unref(source);
  if (!schema) return nullptr;
  auto typed = [schema](const char* name, const GVariantType* type) {
    if (!g_settings_schema_has_key(schema, name)) return false;
    GSettingsSchemaKey* key = g_settings_schema_get_key(schema, name);
    bool same = g_variant_type_equal(g_settings_schema_key_get_value_type(key), type);
    g_settings_schema_key_unref(key);
    return same;
  };
  // Both keys must match, otherwise the schema is released and the caller keeps to the file.
  if (typed("double-click", G_VARIANT_TYPE_INT32) && typed("speed", G_VARIANT_TYPE_DOUBLE)) return schema;
  g_settings_schema_unref(schema);
  return nullptr;
}

}  // namespace

DesktopPointerSettings::DesktopPointerSettings(std::string file, DesktopSchemas schemas)
    : file_(std::move(file)), schemas_(std::move(schemas)) {}

DesktopPointerSettings::~DesktopPointerSettings() {
  if (!desktop_) return;
  // Flushes writes GSettings still holds before the object is released.
  g_settings_sync();
  g_object_unref(desktop_);
}

double DesktopPointerSettings::GnomeSpeedOf(int speed) {
  // Clamped first, then 10 maps to 0.0 and 15 to 0.5.
  return (std::clamp(speed, kMinPointerSpeed, kMaxPointerSpeed) - 10) / 10.0;
}

int DesktopPointerSettings::SpeedOfGnome(double gnomeSpeed) {
  // A non-finite desktop value reads as the middle, 10.
  if (!std::isfinite(gnomeSpeed)) return 10;
  // Rounds half away from zero: -0.35 gives lround(-3.5) = -4, so 6.
  return std::clamp(static_cast<int>(std::lround(gnomeSpeed * 10.0)) + 10, kMinPointerSpeed, kMaxPointerSpeed);
}

bool DesktopPointerSettings::UsesDesktop() {
  std::lock_guard lock(mutex_);
  return UsesDesktopLocked();
}

bool DesktopPointerSettings::UsesDesktopLocked() {
  // Probed once; a failed probe is never retried, so the file stays in use for this object's life.
  if (probed_ < 0) {
    // Other desktops keep the mouse schema around but never read it; a value set there would be
    // silently without effect, so only a GNOME session counts.
    GSettingsSchema* schema = schemas_.use && IsGnomeSession(schemas_.currentDesktop) ? LookUpMouseSchema(schemas_) : nullptr;
    if (schema) {
      // The default backend: the desktop's settings daemon, or whatever GSETTINGS_BACKEND names.
      desktop_ = g_settings_new_full(schema, nullptr, nullptr);
      g_settings_schema_unref(schema);
    }
    probed_ = desktop_ ? 1 : 0;
    // Logged once, at the probe.
    if (!probed_) Log("pointer settings: desktop settings not reachable, keeping them in %s", file_.c_str());
  }
  return probed_ == 1;
}

DesktopPointerSettings::Kept DesktopPointerSettings::ReadKept() const {
  Kept kept;
  std::string content;
  // A missing or unreadable file gives every default.
  if (!paths::ReadFile(file_, content)) return kept;
  std::istringstream lines(content);
  std::string line;
  while (std::getline(lines, line)) {
    size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string name = Trimmed(line.substr(0, equals));
    std::optional<int> value = ParseValue<int>(line.substr(equals + 1));
    // Lines without "=" or a number are skipped; out-of-range values leave the default, and a
    // later line of the same name overrides an earlier one.
    if (!value) continue;
    if (name == "double_click" && ValidDoubleClick(*value)) kept.doubleClick = *value;
    if (name == "wheel_lines" && ValidWheelLines(*value)) kept.wheelLines = *value;
    if (name == "mouse_speed" && ValidSpeed(*value)) kept.speed = *value;
  }
  return kept;
}

bool DesktopPointerSettings::WriteKept(const Kept& kept) const {
  paths::MakeDirs(paths::DirName(file_));
  // All three values, so a setter must read the file first to keep the other two.
  std::string content = "double_click=" + std::to_string(kept.doubleClick) + "\nwheel_lines=" +
                        std::to_string(kept.wheelLines) + "\nmouse_speed=" + std::to_string(kept.speed) + "\n";
  if (paths::WriteFileAtomic(file_, content, 0600)) return true;
  Log("pointer settings: cannot write %s", file_.c_str());
  return false;
}

int DesktopPointerSettings::DoubleClickTime() {
  std::lock_guard lock(mutex_);
  if (UsesDesktopLocked()) return g_settings_get_int(desktop_, "double-click");
  return ReadKept().doubleClick;
}

int DesktopPointerSettings::WheelScrollLines() {
  std::lock_guard lock(mutex_);
  // Wheel lines have no desktop setting and always come from the file.
  return ReadKept().wheelLines;
}

int DesktopPointerSettings::MouseSpeed() {
  std::lock_guard lock(mutex_);
  if (UsesDesktopLocked()) return SpeedOfGnome(g_settings_get_double(desktop_, "speed"));
  return ReadKept().speed;
}

bool DesktopPointerSettings::SetDoubleClickTime(int milliseconds) {
  if (!ValidDoubleClick(milliseconds)) return false;
  std::lock_guard lock(mutex_);
  // GSettings returns false when the key is not writable.
  if (UsesDesktopLocked()) return g_settings_set_int(desktop_, "double-click", milliseconds);
  // The file path reads, replaces one value and writes back under mutex_, so two setters cannot
  // lose each other's change.
  Kept kept = ReadKept();
  kept.doubleClick = milliseconds;
  return WriteKept(kept);
}

bool DesktopPointerSettings::SetWheelScrollLines(int lines) {
  if (!ValidWheelLines(lines)) return false;
  std::lock_guard lock(mutex_);
  Kept kept = ReadKept();
  kept.wheelLines = lines;
  return WriteKept(kept);
}

bool DesktopPointerSettings::SetMouseSpeed(int speed) {
  if (!ValidSpeed(speed)) return false;
  std::lock_guard lock(mutex_);
  if (UsesDesktopLocked()) return g_settings_set_double(desktop_, "speed", GnomeSpeedOf(speed));
  Kept kept = ReadKept();
  kept.speed = speed;
  return WriteKept(kept);
}

}  // namespace kz::settings

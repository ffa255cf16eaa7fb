/*
 * Keeps the mouse page's MouseSettings in settings_ and moves it between the profile store, the
 * mouse and the desktop. Load reads a stored row into settings_, then applies the desktop steps
 * and reads them back. SaveToStore writes settings_ into the row, then applies the desktop steps.
 * WithDeviceStatus merges a mouse status report, and BuildWrite turns settings_ into the commands
 * that WriteToDevice runs on link_. The page's setters keep each field in range and keep the
 * active level enabled. Store, device and status calls check that they run on the owning thread.
 */
#include "settings/mouse_settings_model.h"

#include <algorithm>
#include <string>

#include "device/status_report.h"
#include "store/users.h"

namespace kz::settings {
namespace {

// Level index 0 maps to column "dpi_1" and its enabled flag to "dpi_1c".
std::string LevelColumn(int level) { return "dpi_" + std::to_string(level + 1); }
std::string LevelEnabledColumn(int level) { return "dpi_" + std::to_string(level + 1) + "c"; }
int Step(int step) { return std::clamp(step, 0, kMaxStep); }

}  // namespace

MouseSettingsModel::MouseSettingsModel(store::Database& db, std::shared_ptr<PointerSettings> pointer, DeviceLink link)
    : db_(db), pointer_(pointer ? std::move(pointer) : std::make_shared<InMemoryPointerSettings>()), link_(std::move(link)) {}

WriteSequence MouseSettingsModel::BuildWrite(bool dpi, bool report) const {
  owner_.Check("mouse settings");
  WriteSequence write;
  if (dpi) {
    std::string command = DpiCommand(settings_);
    write.Log(" 1.start write dpi " + command);
    write.Send(command);
    write.Log(" write dpi ok");
  }
  // The pause goes only between the two commands; a single command is sent without one.
  if (dpi && report) write.Pause(kCommandPauseMs);
  if (report) {
    std::string command = ReportCommand(settings_);
    write.Log(" 2.start write report " + command);
    write.Send(command);
    write.Log(" write report ok");
  }
  return write;
}

bool MouseSettingsModel::WriteToDevice() { return BuildWrite().Run(link_); }

LoadResult MouseSettingsModel::Load(const ProfileKey& key) {
  owner_.Check("mouse settings");
  store::Recordset rs(db_);
  // Any result other than kLoaded is returned before settings_ is touched.
  if (const LoadResult opened = OpenStoredProfileRow(rs, key); opened != LoadResult::kLoaded) return opened;
  // Columns another page's save left NULL read as the factory values, not as zeros.
  const MouseSettings factory;
  MouseSettings loaded;
  for (int level = 0; level < kDpiLevelCount; ++level) {
    DpiLevel& target = loaded.levels[static_cast<size_t>(level)];
    const DpiLevel& fallback = factory.levels[static_cast<size_t>(level)];
    // Each read is given the factory value of that field together with the field's range.
    target.value = IntColumnIn(rs, LevelColumn(level), fallback.value, kMinDpi, kMaxDpi);
    target.enabled = IntColumn(rs, LevelEnabledColumn(level)).value_or(fallback.enabled ? 1 : 0) != 0;
  }
  loaded.activeLevel = IntColumnIn(rs, "dpi_active", factory.activeLevel, 0, kDpiLevelCount - 1);
  loaded.reportRate = IntColumnIn(rs, "report_rate", factory.reportRate, 0, kReportRateCount - 1);
  loaded.doubleClick = IntColumnIn(rs, "doubleClick", factory.doubleClick, 0, kMaxStep);
  loaded.sense = IntColumnIn(rs, "Sense", factory.sense, 0, kMaxStep);
  // A missing switch or scroll-by-page column reads as off.
  loaded.sensitivitySwitch = IntColumn(rs, "sensitivity").value_or(0) != 0;
  loaded.sensitivityX = IntColumnIn(rs, "sensitivity_x", factory.sensitivityX, 0, kMaxStep);
  loaded.sensitivityY = IntColumnIn(rs, "sensitivity_y", factory.sensitivityY, 0, kMaxStep);
  loaded.scrollByPage = IntColumn(rs, "vertical_scroll_page").value_or(0) != 0;
  loaded.scrollSpeed = IntColumnIn(rs, "vertical_scroll_speed", factory.scrollSpeed, 0, kMaxStep);
  loaded.pointerSpeed = IntColumnIn(rs, "mouse_point_speed", factory.pointerSpeed, 0, kMaxStep);
  // Normalized re-enables the active level even when the stored row had it disabled.
  settings_ = Normalized(loaded);
  ApplyDesktopSettings();
  // Reading back after the apply leaves the steps holding what the desktop now reports.
  ReadDesktopSettings();
  return LoadResult::kLoaded;
}

bool MouseSettingsModel::SaveToStore(const ProfileKey& key) {
  owner_.Check("mouse settings");
  store::Recordset rs(db_);
  if (!OpenProfileRowForSave(rs, key)) return false;
  const MouseSettings& s = settings_;
  rs.SetFieldValue("dpi_active", static_cast<long long>(s.activeLevel));
  for (int level = 0; level < kDpiLevelCount; ++level) {
    const DpiLevel& stored = s.levels[static_cast<size_t>(level)];
    rs.SetFieldValue(LevelColumn(level), static_cast<long long>(stored.value));
    rs.SetFieldValue(LevelEnabledColumn(level), stored.enabled ? 1LL : 0LL);
  }
  rs.SetFieldValue("report_rate", static_cast<long long>(s.reportRate));
  rs.SetFieldValue("doubleClick", static_cast<long long>(s.doubleClick));
  rs.SetFieldValue("Sense", static_cast<long long>(s.sense));
  rs.SetFieldValue("sensitivity", s.sensitivitySwitch ? 1LL : 0LL);
  rs.SetFieldValue("sensitivity_x", static_cast<long long>(s.sensitivityX));
  rs.SetFieldValue("sensitivity_y", static_cast<long long>(s.sensitivityY));
  rs.SetFieldValue("vertical_scroll_page", s.scrollByPage ? 1LL : 0LL);
  rs.SetFieldValue("vertical_scroll_speed", static_cast<long long>(s.scrollSpeed));
  rs.SetFieldValue("mouse_point_speed", static_cast<long long>(s.pointerSpeed));
  // On failure the pending row is dropped and the desktop is not touched.
  if (!rs.Update()) {
    rs.CancelUpdate();
    return false;
  }
  ApplyDesktopSettings();
  return true;
}

void MouseSettingsModel::ResetToDefaults() {
  MouseSettings defaults;
  // Only the sensitivity switch survives the reset; the desktop steps are taken from the desktop
  // afterwards.
  defaults.sensitivitySwitch = settings_.sensitivitySwitch;
  settings_ = defaults;
  ReadDesktopSettings();
}

void MouseSettingsModel::ApplyDeviceStatus(const device::StatusReport& report) {
  owner_.Check("mouse settings");
  settings_ = WithDeviceStatus(settings_, report);
}

MouseSettings MouseSettingsModel::WithDeviceStatus(MouseSettings settings, const device::StatusReport& report) {
  // Levels are worked out on a copy and copied into `settings` only when the report names at least
  // one level.
  MouseSettings next = settings;
  for (int level = 0; level < kDpiLevelCount; ++level) {
    int units = report.dpi[static_cast<size_t>(level)];
    DpiLevel& target = next.levels[static_cast<size_t>(level)];
    // A unit count of 0 disables the level and leaves its value as it was; 32 units give 1600.
    target.enabled = units != 0;
    if (units != 0) target.value = std::clamp(units * kDpiUnit, kMinDpi, kMaxDpi);
  }
  // A report without a single level names no usable DPI state; the page keeps its levels.
  if (ReportNamesLevels(report)) {
    int position = report.activeDpiLevel;
    int level = LevelAtPosition(next, position);
    // Example: with levels {on, off, on, off}, position 3 finds no level, lies within 1..4 and so
    // falls back to index 0. Position 0 keeps the current level if it is still enabled.
    // LevelAtPosition(next, 1) cannot fail here, because the report enabled at least one level.
    if (level < 0) {
      // A position past the enabled levels falls back to the first one. A position that names no
      // level at all keeps the current level while it is still enabled.
      bool namesNoLevel = position < 1 || position > kDpiLevelCount;
      bool keep = namesNoLevel && next.levels[static_cast<size_t>(next.activeLevel)].enabled;
      level = keep ? next.activeLevel : LevelAtPosition(next, 1);
    }
    next.activeLevel = level;
    settings.levels = next.levels;
    settings.activeLevel = next.activeLevel;
  }
  int rate = ReportRateOfCode(report.reportRateCode);
  // An unknown rate code leaves the previous choice in place.
  if (rate >= 0) settings.reportRate = rate;
  // A byte missing from the sensitivity table becomes step 0; the desktop steps are never taken
  // from the report.
  settings.sense = SensitivityStepOf(report.sense);
  settings.sensitivityX = SensitivityStepOf(report.sensitivityX);
  settings.sensitivityY = SensitivityStepOf(report.sensitivityY);
  settings.sensitivitySwitch = report.sensitivitySwitch != 0;
  return settings;
}

bool MouseSettingsModel::ReportNamesLevels(const device::StatusReport& report) {
  return std::any_of(report.dpi.begin(), report.dpi.end(), [](unsigned char units) { return units != 0; });
}

void MouseSettingsModel::SelectLevel(int level) {
  if (!ValidLevel(level)) return;
  settings_.activeLevel = level;
  // Enabling the selected level keeps the rule that the active level is always enabled.
  Level(level).enabled = true;
}

bool MouseSettingsModel::SetLevelEnabled(int level, bool enabled) {
  if (!ValidLevel(level)) return false;
  // Disabling the active level is refused, so some level always stays enabled.
  if (!enabled && level == settings_.activeLevel) return false;
  Level(level).enabled = enabled;
  return true;
}

bool MouseSettingsModel::ToggleLevelEnabled(int level) {
  // ValidLevel is checked first, because Level() indexes the array without a bound check.
  return ValidLevel(level) && SetLevelEnabled(level, !Level(level).enabled);
}

void MouseSettingsModel::StepLevel(int level, int direction) {
  if (!ValidLevel(level) || direction == 0) return;
  // 8200 plus 100 is brought back to 8200 by SentDpi, and 1600 minus 100 gives 1500.
  SetLevelValue(level, Level(level).value + (direction > 0 ? kDpiButtonStep : -kDpiButtonStep));
}

void MouseSettingsModel::SetLevelValue(int level, int value) {
  // The level holds what the mouse will work at, so the page never shows a DPI it does not get.
  if (ValidLevel(level)) Level(level).value = SentDpi(value);
}

bool MouseSettingsModel::SetLevelValueText(int level, std::string_view text) {
  if (!ValidLevel(level)) return false;
  size_t begin = text.find_first_not_of(' ');
  size_t end = text.find_last_not_of(' ');
  // Empty text or text made only of blanks is refused; only spaces are trimmed.
  if (begin == std::string_view::npos) return false;
  long long value = 0;
  for (char c : text.substr(begin, end - begin + 1)) {
    if (c < '0' || c > '9') return false;
    // Capping at 1000000 keeps long digit strings from overflowing; SetLevelValue then brings the
    // value down to 8200. "1625" is stored as 1600.
    value = std::min<long long>(value * 10 + (c - '0'), 1000000);
  }
  // Values below 200, such as "150", are refused instead of being raised.
  if (value < kMinDpi) return false;
  SetLevelValue(level, static_cast<int>(value));
  return true;
}

void MouseSettingsModel::SetReportRate(int choice) {
  // An out-of-range choice is ignored, while the step setters below clamp their input.
  if (choice >= 0 && choice < kReportRateCount) settings_.reportRate = choice;
}
void MouseSettingsModel::SetSense(int step) { settings_.sense = Step(step); }
void MouseSettingsModel::SetSensitivityX(int step) { settings_.sensitivityX = Step(step); }
void MouseSettingsModel::SetSensitivityY(int step) { settings_.sensitivityY = Step(step); }
void MouseSettingsModel::SetDoubleClick(int step) { settings_.doubleClick = Step(step); }
void MouseSettingsModel::SetScrollSpeed(int step) { settings_.scrollSpeed = Step(step); }
void MouseSettingsModel::SetPointerSpeed(int step) { settings_.pointerSpeed = Step(step); }

int MouseSettingsModel::DpiOfSliderPosition(int x, int width) {
  if (width <= 0) return kMinDpi;
  // The arithmetic is 64-bit so the product cannot overflow. Width 200 with x 100 gives 200 + 8000
  // * 100 / 200 = 4200. The result is not rounded to a unit of 50; SetLevelValue does that.
  long long value = kMinDpi + (static_cast<long long>(kMaxDpi - kMinDpi) * std::clamp(x, 0, width)) / width;
  return static_cast<int>(value);
}

void MouseSettingsModel::ApplyDesktopSettings() {
  // Each page step is converted to a desktop value and handed to the pointer store.
  pointer_->SetDoubleClickTime(DoubleClickTimeOfStep(settings_.doubleClick));
  pointer_->SetWheelScrollLines(WheelScrollLinesOf(settings_.scrollByPage, settings_.scrollSpeed));
  pointer_->SetMouseSpeed(MouseSpeedOfStep(settings_.pointerSpeed));
}

void MouseSettingsModel::ReadDesktopSettings() {
  // The reverse conversions overwrite the three steps and the scroll-by-page flag with what the
  // pointer store currently holds.
  settings_.doubleClick = DoubleClickStepOfTime(pointer_->DoubleClickTime());
  ScrollFromWheelLines(pointer_->WheelScrollLines(), settings_.scrollByPage, settings_.scrollSpeed);
  settings_.pointerSpeed = PointerStepOfSpeed(pointer_->MouseSpeed());
}

}  // namespace kz::settings

/*
 * Holds one profile's two lights, loads them from and saves them to per-light columns of the
 * profile row, turns them into the light command and takes them over from status reports. Load,
 * save, write and report handling check the owning thread; the page actions change the light being
 * edited, except the speed, which is always light 1's.
 */
#include "settings/lighting_model.h"

#include <algorithm>
#include <string>

#include "device/status_report.h"
#include "store/users.h"

namespace kz::settings {
namespace {

// Index 0 with "rgb" gives "light1_rgb".
std::string Column(int light, const char* field) { return "light" + std::to_string(light + 1) + "_" + field; }

}  // namespace

LightingModel::LightingModel(store::Database& db, DeviceLink link) : db_(db), link_(std::move(link)) {}

void LightingModel::SetLights(const LightSettings& lights) {
  // Every light is normalized as it is taken.
  for (int i = 0; i < kLightCount; ++i) lights_[static_cast<size_t>(i)] = Normalized(lights[static_cast<size_t>(i)]);
}

WriteSequence LightingModel::BuildWrite() const {
  owner_.Check("lighting");
  WriteSequence write;
  // One command built from both lights, sent between two log lines.
  std::string command = LightCommand(lights_);
  write.Log(" 5.start write light " + command);
  write.Send(command);
  write.Log(" write light ok");
  return write;
}

bool LightingModel::WriteToDevice() { return BuildWrite().Run(link_); }

LoadResult LightingModel::Load(const ProfileKey& key) {
  owner_.Check("lighting");
  store::Recordset rs(db_);
  // Any result but kLoaded returns before a light is touched.
  if (const LoadResult opened = OpenStoredProfileRow(rs, key); opened != LoadResult::kLoaded) return opened;
  const LightSetting factory;
  for (int i = 0; i < kLightCount; ++i) {
    LightSetting& light = lights_[static_cast<size_t>(i)];
    // A row saved only by another page holds NULL here; such columns read as the factory values.
    light.colourType = IntColumn(rs, Column(i, "clrtype")).value_or(factory.colourType) == kFreeColour
                           ? kFreeColour
                           : kPresetColour;
    // Kept within 0..kPresetCount - 1.
    light.preset = IntColumnIn(rs, Column(i, "preset"), factory.preset, 0, kPresetCount - 1);
    if (light.colourType == kFreeColour)
      light.rgb = static_cast<Rgb>(IntColumn(rs, Column(i, "rgb")).value_or(factory.rgb)) & 0xFFFFFF;
    // Any nonzero stored value means on.
    light.on = IntColumn(rs, Column(i, "on")).value_or(factory.on ? 1 : 0) != 0;
    light.breath = IntColumn(rs, Column(i, "breath")).value_or(factory.breath ? 1 : 0) != 0;
    light.speed = IntColumnIn(rs, Column(i, "speed"), factory.speed, 0, kMaxLightSpeed);
  }
  return LoadResult::kLoaded;
}

bool LightingModel::SaveToStore(const ProfileKey& key) {
  owner_.Check("lighting");
  store::Recordset rs(db_);
  if (!OpenProfileRowForSave(rs, key)) return false;
  for (int i = 0; i < kLightCount; ++i) {
    const LightSetting& light = lights_[static_cast<size_t>(i)];
    // All six columns of both lights are written, the rgb of a preset light too, so its free
    // colour survives a reload.
    rs.SetFieldValue(Column(i, "clrtype"), static_cast<long long>(light.colourType));
    rs.SetFieldValue(Column(i, "preset"), static_cast<long long>(light.preset));
    rs.SetFieldValue(Column(i, "rgb"), static_cast<long long>(light.rgb));
    rs.SetFieldValue(Column(i, "on"), light.on ? 1LL : 0LL);
    rs.SetFieldValue(Column(i, "breath"), light.breath ? 1LL : 0LL);
    rs.SetFieldValue(Column(i, "speed"), static_cast<long long>(light.speed));
  }
  if (rs.Update()) return true;
  // Cancels the pending edit so the recordset is not left mid-update.
  rs.CancelUpdate();
  return false;
}

void LightingModel::ResetToDefaults() {
  lights_ = LightSettings{};
  // Light 1 becomes the edited light again.
  edited_ = 0;
}

void LightingModel::ApplyDeviceStatus(const device::StatusReport& report) {
  owner_.Check("lighting");
  // Report fields placed by light index, so the loop treats both lights alike.
  const int breath[kLightCount] = {report.light1Breath, report.light2Breath};
  const int colour[kLightCount] = {report.light1Rgb, report.light2Rgb};
  for (int i = 0; i < kLightCount; ++i) {
    LightSetting& light = lights_[static_cast<size_t>(i)];
    light.breath = breath[i] != 0;
    Rgb rgb = static_cast<Rgb>(colour[i]) & 0xFFFFFF;
    // A colour equal to a preset is shown as that preset; any other colour as a free one. The on
    // flags are not touched.
    int preset = PresetOfColour(rgb);
    if (preset >= 0) {
      light.colourType = kPresetColour;
      light.preset = preset;
    } else {
      light.colourType = kFreeColour;
      light.rgb = rgb;
    }
    // The report has one speed, which both lights take, clamped.
    light.speed = std::clamp(report.lightSpeed, 0, kMaxLightSpeed);
  }
}

bool LightingModel::ShowsDeviceStatus(const device::StatusReport& report) const {
  const int colour[kLightCount] = {report.light1Rgb, report.light2Rgb};
  for (int i = 0; i < kLightCount; ++i)
    if (!lights_[static_cast<size_t>(i)].on && (colour[i] & 0xFFFFFF) != 0) return false;
  return true;
}

void LightingModel::SelectLight(int index) {
  // Out-of-range indices keep the current light.
  if (index >= 0 && index < kLightCount) edited_ = index;
}

void LightingModel::UsePresetColour() { EditedMutable().colourType = kPresetColour; }
void LightingModel::UseFreeColour() { EditedMutable().colourType = kFreeColour; }

void LightingModel::ChoosePreset(int preset) {
  if (preset < 0 || preset >= kPresetCount) return;
  EditedMutable().preset = preset;
  // Choosing a preset also switches the light to preset colour.
  EditedMutable().colourType = kPresetColour;
}

void LightingModel::SetComponent(ColourComponent component, int value) {
  Rgb rgb = EditedMutable().rgb;
  int red = RedOf(rgb), green = GreenOf(rgb), blue = BlueOf(rgb);
  // 300 becomes 255 and -5 becomes 0.
  value = std::clamp(value, 0, 255);
  if (component == ColourComponent::Red) red = value;
  if (component == ColourComponent::Green) green = value;
  if (component == ColourComponent::Blue) blue = value;
  EditedMutable().rgb = MakeRgb(red, green, blue);
}

void LightingModel::StepComponent(ColourComponent component, int delta) {
  Rgb rgb = EditedMutable().rgb;
  // Red 250 stepped by +10 becomes 255 through SetComponent's clamp.
  int current = component == ColourComponent::Red ? RedOf(rgb) : component == ColourComponent::Green ? GreenOf(rgb)
                                                                                                   : BlueOf(rgb);
  SetComponent(component, current + delta);
}

bool LightingModel::SetComponentText(ColourComponent component, std::string_view text) {
  // At most three digits, so no overflow before the 255 check; "", "-1" and "256" are refused.
  if (text.empty() || text.size() > 3) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > 255) return false;
  SetComponent(component, value);
  return true;
}

void LightingModel::SetFreeColour(Rgb rgb) { EditedMutable().rgb = rgb & 0xFFFFFF; }

void LightingModel::ToggleOn() { EditedMutable().on = !EditedMutable().on; }

void LightingModel::SetSteady() {
  // Steady and breathing both switch the edited light on.
  EditedMutable().on = true;
  EditedMutable().breath = false;
}

void LightingModel::SetBreathing() {
  EditedMutable().on = true;
  EditedMutable().breath = true;
}

// Only light 1's speed is set, whichever light is edited.
void LightingModel::SetSpeed(int speed) { lights_[0].speed = std::clamp(speed, 0, kMaxLightSpeed); }

}  // namespace kz::settings

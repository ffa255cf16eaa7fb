// The profile command of kzmousectl: show, set, write and reset the stored settings of one profile
// of the current user, through the same models the settings pages use.
#include "cli_commands.h"
#include "cli_store.h"

#include "app/services.h"
#include "base/constants.h"
#include "base/dispatcher.h"
#include "base/paths.h"
#include "device/presence.h"
#include "settings/button_description.h"
#include "settings/button_model.h"
#include "keys/key_codes.h"
#include "settings/lighting_model.h"
#include "settings/mouse_settings_model.h"
#include "store/schema.h"
#include "store/users.h"
#include "profile/profile_session.h"

#include <json/json.h>

#include <charconv>
#include <cstdio>
#include <ostream>
#include <sstream>

namespace kz::cli {
namespace {

using settings::DpiLevel;
using settings::LightSetting;
using settings::LightSettings;
using settings::MouseSettings;
using settings::ProfileKey;

// The help text registered with the command at the end of the file. The checks below take their
// limits from the settings and store constants, but the ranges in their messages and in this text
// are written out, so a changed limit needs the wording changed as well.
constexpr const char* kUsage =
    "usage: kzmousectl profile show N [--json]\n"
    "       kzmousectl profile set N [--dpi L1,L2,L3,L4] [--active LEVEL] [--rate 1-4] [--sense 0-10]\n"
    "                              [--sens-x 0-10] [--sens-y 0-10] [--switch on|off]\n"
    "                              [--double-click 0-10] [--scroll page|0-10] [--pointer-speed 0-10]\n"
    "                              [--light1 SPEC] [--light2 SPEC] [--light-speed 0-10] [--write]\n"
    "       kzmousectl profile write N\n"
    "       kzmousectl profile reset N [--write]\n"
    "N is the profile 1-5 of the current user. A DPI level is off or 200-8200; LEVEL is 1-4.\n"
    "A light SPEC is a comma list of on, off, steady, breathing, preset=0-15 and rgb=RRGGBB.\n"
    "The double-click, scroll and pointer-speed steps are stored with the profile; the window\n"
    "program applies them to the desktop when it loads the profile.";

// Gives two upper-case hex digits of the low byte only: 0x1A5 becomes "A5". A wider or negative
// value never needs more than the eight-byte buffer.
std::string Hex2(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value & 0xFF);
  return text;
}

// Every argument problem exits with kExitUsage and points at the help text. Load and store
// failures use kExitFailure instead.
int Usage(const Invocation& call, const std::string& problem) {
  return Fail(call, kExitUsage, problem + " (see kzmousectl profile --help)");
}

// A whole decimal number in [low, high], or nothing.
std::optional<int> NumberIn(const std::string& text, int low, int high) {
  // from_chars takes no spaces, no plus sign and no "0x". The end check refuses trailing text, so
  // "12x", " 3" and "+3" all give nothing, and "7" with range 0..5 gives nothing too.
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

// One profile of the current user, as the window's pages hold it.
struct Profile {
  // The three references point into the ProfileSession that ProfileOf read them from, so a Profile
  // must not outlive that session. stored is true only when LoadAll found a row.
  settings::ProfileKey key;
  bool stored = false;
  const settings::MouseSettingsModel& mouse;
  const settings::LightingModel& lights;
  const settings::ButtonModel& buttons;
};

// Called after LoadAll, so the models hold either the stored row or the factory values.
Profile ProfileOf(profile::ProfileSession& session, bool stored) {
  return {session.Key(), stored, session.MouseSettings(), session.Lighting(), session.Buttons()};
}

// ---- show ----

std::string LevelText(const MouseSettings& s, int level) {
  // levels and activeLevel are 0-based, so level 0 prints as "dpi level 1". A level that is off
  // keeps its number, e.g. "off (1600)", and the active level gets a suffix, e.g. "800 active".
  const DpiLevel& l = s.levels[static_cast<size_t>(level)];
  std::string text = l.enabled ? std::to_string(l.value) : "off (" + std::to_string(l.value) + ")";
  return level == s.activeLevel ? text + " active" : text;
}

std::string ColourText(settings::Rgb rgb) {
  return Hex2(settings::RedOf(rgb)) + Hex2(settings::GreenOf(rgb)) + Hex2(settings::BlueOf(rgb));
}

// A preset light shows its number and the colour ShownColour gives for it. A free colour shows its
// stored rgb, e.g. "on, breathing, rgb 00FF80".
std::string LightText(const LightSetting& l) {
  std::string colour = l.colourType == settings::kPresetColour
                           ? "preset " + std::to_string(l.preset) + " (" + ColourText(settings::ShownColour(l)) + ")"
                           : "rgb " + ColourText(l.rgb);
  return std::string(l.on ? "on" : "off") + ", " + (l.breath ? "breathing" : "steady") + ", " + colour;
}

// Prints one aligned row per setting and per button. It then prints the command strings that
// DpiCommand, ReportCommand, ButtonMapCommand and LightCommand build from the same settings.
void PrintProfile(std::ostream& out, const Profile& p) {
  const MouseSettings& s = p.mouse.Settings();
  auto row = [&out](const std::string& name, const std::string& value) {
    // Values start at column 20. "sensitivity switch" (18 characters) gets 2 spaces, and a name of
    // 20 or more characters still gets one space.
    out << name << std::string(name.size() < 20 ? 20 - name.size() : 1, ' ') << value << "\n";
  };
  row("user", p.key.user);
  row("profile", std::to_string(p.key.profile) + (p.stored ? "" : " (not stored yet: factory values)"));
  for (int level = 0; level < settings::kDpiLevelCount; ++level)
    row("dpi level " + std::to_string(level + 1), LevelText(s, level));
  // reportRate is a 0-based index into kReportRateCodes. It prints 1-based to match --rate, with
  // the code byte in hex beside it.
  row("report rate", std::to_string(s.reportRate + 1) + " (code " + Hex2(settings::kReportRateCodes[s.reportRate]) + ")");
  row("sense", std::to_string(s.sense));
  row("sensitivity x", std::to_string(s.sensitivityX));
  row("sensitivity y", std::to_string(s.sensitivityY));
  row("sensitivity switch", s.sensitivitySwitch ? "on" : "off");
  row("double click", std::to_string(s.doubleClick) + " (" + std::to_string(settings::DoubleClickTimeOfStep(s.doubleClick)) + " ms)");
  // The lines figure is computed with page scrolling passed as false, because in page mode only
  // "page" is printed.
  row("wheel scroll", s.scrollByPage ? "page" : std::to_string(s.scrollSpeed) + " (" +
                                                    std::to_string(settings::WheelScrollLinesOf(false, s.scrollSpeed)) + " lines)");
  row("pointer speed", std::to_string(s.pointerSpeed));
  row("light 1", LightText(p.lights.Light(0)));
  row("light 2", LightText(p.lights.Light(1)));
  row("light speed", std::to_string(p.lights.Speed()));
  for (int number = 1; number <= settings::kButtonCount; ++number)
    row("button " + std::to_string(number), ShowableText(settings::ButtonDescription(p.buttons, number, Say)));
  out << "commands\n  " << settings::DpiCommand(s) << "\n  " << settings::ReportCommand(s) << "\n  "
      << settings::ButtonMapCommand(p.buttons.Slots()) << "\n  " << settings::LightCommand(p.lights.Lights()) << "\n";
}

// Holds the same values as PrintProfile, but activeLevel and reportRate are 1-based as --active
// and --rate take them. Levels that are off keep their dpi, and each light carries both preset and
// rgb whatever its colourType. Texts from the store go through ValidUtf8.
Json::Value ProfileJson(const Profile& p) {
  const MouseSettings& s = p.mouse.Settings();
  Json::Value v;
  v["user"] = ValidUtf8(p.key.user);
  v["profile"] = p.key.profile;
  v["stored"] = p.stored;
  Json::Value levels(Json::arrayValue);
  for (const DpiLevel& level : s.levels) {
    Json::Value l;
    l["enabled"] = level.enabled;
    l["dpi"] = level.value;
    levels.append(l);
  }
  v["dpiLevels"] = levels;
  v["activeLevel"] = s.activeLevel + 1;
  v["reportRate"] = s.reportRate + 1;
  v["sense"] = s.sense;
  v["sensitivityX"] = s.sensitivityX;
  v["sensitivityY"] = s.sensitivityY;
  v["sensitivitySwitch"] = s.sensitivitySwitch;
  v["doubleClick"] = s.doubleClick;
  v["scrollByPage"] = s.scrollByPage;
  v["scrollSpeed"] = s.scrollSpeed;
  v["pointerSpeed"] = s.pointerSpeed;
  Json::Value lights(Json::arrayValue);
  for (const LightSetting& light : p.lights.Lights()) {
    Json::Value l;
    l["colourType"] = light.colourType == settings::kPresetColour ? "preset" : "rgb";
    l["preset"] = light.preset;
    l["rgb"] = ColourText(light.rgb);
    l["on"] = light.on;
    l["breath"] = light.breath;
    l["speed"] = light.speed;
    lights.append(l);
  }
  v["lights"] = lights;
  Json::Value buttons(Json::arrayValue);
  // Buttons are numbered from 1 here, as Slot, Caption and FunctionCode take them.
  for (int number = 1; number <= settings::kButtonCount; ++number) {
    const settings::ButtonSlot& slot = p.buttons.Slot(number);
    Json::Value b;
    b["caption"] = ValidUtf8(p.buttons.Caption(number));
    b["code"] = settings::FunctionCode(slot, number);
    b["key"] = slot.key;
    b["modifiers"] = slot.modifiers;
    b["macro"] = ValidUtf8(slot.macro);
    buttons.append(b);
  }
  v["buttons"] = buttons;
  return v;
}

// ---- set ----

// Applies the options to the profile's settings; the first bad value gives its message.
class SetOptions {
 public:
  // Works on copies. The caller's settings change only when it takes Mouse() and Lights() after
  // Apply returned an empty text.
  SetOptions(MouseSettings mouse, LightSettings lights) : mouse_(mouse), lights_(lights) {}

  // `stateChecked` false leaves out the one check that depends on the settings taken in (that
  // the active level stays on), for a look at the arguments before the profile is read.
  std::string Apply(const std::vector<std::string>& args, bool stateChecked = true) {
    // Options come in pairs and i advances twice per pair. A last option without a value is
    // refused before ApplyOne sees it. An option given twice applies twice, so the later value
    // wins, and it counts as two changes.
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string& option = args[i];
      if (i + 1 >= args.size()) return "option " + option + " needs a value";
      std::string problem = ApplyOne(option, args[++i]);
      if (!problem.empty()) return problem;
      ++changes_;
    }
    // changes_ counts accepted pairs and keeps counting across calls on one object, so RunProfile
    // builds a new SetOptions for each pass.
    if (changes_ == 0) return "nothing to set";
    // This check runs after all options are applied. So "--dpi off,800,800,800 --active 2" passes
    // even though level 1 is turned off before the active level moves.
    if (stateChecked && !mouse_.levels[static_cast<size_t>(mouse_.activeLevel)].enabled)
      return "DPI level " + std::to_string(mouse_.activeLevel + 1) +
             " is the active level and cannot be off; choose another one with --active 1-4";
    return {};
  }
  const MouseSettings& Mouse() const { return mouse_; }
  const LightSettings& Lights() const { return lights_; }

 private:
  // Shared check for the settings stepped 0 to kMaxStep. On a bad value target is left as it was.
  std::string Step(const std::string& option, const std::string& value, int& target) {
    std::optional<int> step = NumberIn(value, 0, settings::kMaxStep);
    if (!step) return option + " must be 0 to 10 (got \"" + value + "\")";
    target = *step;
    return {};
  }

  // Each branch either changes fields of the copies and returns empty, or returns the message. The
  // first unknown option stops Apply.
  std::string ApplyOne(const std::string& option, const std::string& value) {
    if (option == "--dpi") return Levels(value);
    if (option == "--active") {
      std::optional<int> level = NumberIn(value, 1, settings::kDpiLevelCount);
      if (!level) return "--active must be a DPI level 1 to 4 (got \"" + value + "\")";
      mouse_.activeLevel = *level - 1;
      return {};
    }
    if (option == "--rate") {
      std::optional<int> rate = NumberIn(value, 1, settings::kReportRateCount);
      if (!rate) return "--rate must be a report rate choice 1 to 4 (got \"" + value + "\")";
      mouse_.reportRate = *rate - 1;
      return {};
    }
    if (option == "--sense") return Step(option, value, mouse_.sense);
    if (option == "--sens-x") return Step(option, value, mouse_.sensitivityX);
    if (option == "--sens-y") return Step(option, value, mouse_.sensitivityY);
    if (option == "--switch") {
      if (value != "on" && value != "off") return "--switch must be on or off (got \"" + value + "\")";
      mouse_.sensitivitySwitch = value == "on";
      return {};
    }
    if (option == "--double-click") return Step(option, value, mouse_.doubleClick);
    if (option == "--scroll") {
      if (value == "page") {
        mouse_.scrollByPage = true;
        return {};
      }
      // scrollByPage is cleared before the number is checked. On a bad number Apply fails and the
      // copy is never stored. The message replaces Step's so that "page" is mentioned.
      mouse_.scrollByPage = false;
      std::string problem = Step(option, value, mouse_.scrollSpeed);
      return problem.empty() ? problem : "--scroll must be page or 0 to 10 (got \"" + value + "\")";
    }
    if (option == "--pointer-speed") return Step(option, value, mouse_.pointerSpeed);
    if (option == "--light1") return Light(option, value, lights_[0]);
    if (option == "--light2") return Light(option, value, lights_[1]);
    if (option == "--light-speed") {
      std::optional<int> speed = NumberIn(value, 0, settings::kMaxLightSpeed);
      if (!speed) return "--light-speed must be 0 to 10 (got \"" + value + "\")";
      // The mouse runs both lights at one speed; keep the stored pair alike.
      lights_[0].speed = lights_[1].speed = *speed;
      return {};
    }
    return "unknown option \"" + option + "\"";
  }

  // Needs exactly kDpiLevelCount parts. getline drops a trailing empty field, so
  // "800,800,800,800," splits into four parts, and the back() check refuses it. An empty value
  // splits into no parts and is refused before back() is reached.
  std::string Levels(const std::string& value) {
    std::vector<std::string> parts;
    std::stringstream stream(value);
    std::string part;
    while (std::getline(stream, part, ',')) parts.push_back(part);
    if (parts.size() != settings::kDpiLevelCount || value.back() == ',')
      return "--dpi takes four levels separated by commas, each off or 200 to 8200 (got \"" + value + "\")";
    for (int level = 0; level < settings::kDpiLevelCount; ++level) {
      const std::string& text = parts[static_cast<size_t>(level)];
      DpiLevel& target = mouse_.levels[static_cast<size_t>(level)];
      // "off" only disables the level and keeps its stored DPI, while a number sets both fields. A
      // bad later level returns after earlier ones changed the copy, which is then thrown away.
      if (text == "off") {
        target.enabled = false;
        continue;
      }
      std::optional<int> dpi = NumberIn(text, settings::kMinDpi, settings::kMaxDpi);
      if (!dpi) return "DPI level " + std::to_string(level + 1) + " must be off or 200 to 8200 (got \"" + text + "\")";
      target = {true, *dpi};
    }
    return {};
  }

  // Tokens apply in order onto the light as it stands, so "off,on" leaves it on and unmentioned
  // fields keep their values. An empty value gives no token and gets the final message. "," gives
  // one empty token, which is refused as unknown.
  std::string Light(const std::string& option, const std::string& value, LightSetting& light) {
    std::stringstream stream(value);
    std::string token;
    bool any = false;
    while (std::getline(stream, token, ',')) {
      any = true;
      if (token == "on" || token == "off") {
        light.on = token == "on";
      } else if (token == "steady" || token == "breathing") {
        light.breath = token == "breathing";
      } else if (token.rfind("preset=", 0) == 0) {
        // substr(7) skips "preset=". A preset also switches the colour type, so
        // "rgb=FF0000,preset=3" ends as preset 3.
        std::optional<int> preset = NumberIn(token.substr(7), 0, settings::kPresetCount - 1);
        if (!preset) return option + ": preset must be 0 to 15 (got \"" + token.substr(7) + "\")";
        light.preset = *preset;
        light.colourType = settings::kPresetColour;
      } else if (token.rfind("rgb=", 0) == 0) {
        std::string hex = token.substr(4);
        unsigned value = 0;
        // Base-16 parse that accepts either letter case. The size check demands exactly six
        // digits, so "FFF" and "0FF8000" are refused. "FF8000" parses to 0xFF8000, and the shift
        // by 16 brings its red byte down.
        auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
        if (hex.size() != 6 || ec != std::errc() || end != hex.data() + hex.size())
          return option + ": rgb must be six hex digits RRGGBB (got \"" + hex + "\")";
        light.rgb = settings::MakeRgb(static_cast<int>(value >> 16), static_cast<int>(value >> 8), static_cast<int>(value));
        light.colourType = settings::kFreeColour;
      } else {
        return option + ": \"" + token + "\" is not on, off, steady, breathing, preset=0-15 or rgb=RRGGBB";
      }
    }
    return any ? std::string() : option + " needs on, off, steady, breathing, preset=0-15 or rgb=RRGGBB";
  }

  MouseSettings mouse_;
  LightSettings lights_;
  int changes_ = 0;
};


// Checks the action and number, and validates set options before the store is touched. It then
// opens the store, loads the profile, and shows, changes, resets or only writes it.
int RunProfile(const Invocation& call) {
  std::vector<std::string> args = call.args;
  if (args.size() < 2) return Usage(call, args.empty() ? "profile needs an action" : "profile needs a profile number");
  std::string action = args[0];
  if (action != "show" && action != "set" && action != "write" && action != "reset")
    return Usage(call, "unknown profile action \"" + action + "\"");
  // The profile number must be 1 to store::kProfileCount.
  std::optional<int> number = NumberIn(args[1], 1, store::kProfileCount);
  if (!number) return Usage(call, "the profile number must be 1 to 5 (got \"" + args[1] + "\")");
  args.erase(args.begin(), args.begin() + 2);
  // --json is looked for only with show, and --write only with set and reset. The write action
  // always writes.
  bool json = action == "show" && TakeFlag(args, "--json");
  bool write = action == "write" || ((action == "set" || action == "reset") && TakeFlag(args, "--write"));
  // set keeps what is left as option pairs for SetOptions. Any other action must have nothing
  // left.
  if (action != "set" && !args.empty()) return Usage(call, "unexpected argument \"" + args.front() + "\"");

  QueueDispatcher dispatcher;
  std::unique_ptr<app::Services> services = MakeToolServices(call, dispatcher);
  if (action == "set") {
    // A rejected command leaves no trace, not even the database a first run would make. Without a
    // database yet the profile will read as its factory values, so those settle every check.
    const bool fresh = !ToolStoreExists(*services);
    // First pass, on factory settings. With a database present the active-level check is skipped,
    // because it depends on stored levels that are only known after opening. The second pass below
    // repeats everything on the loaded values.
    SetOptions options{MouseSettings{}, LightSettings{}};
    if (std::string problem = options.Apply(args, fresh); !problem.empty()) return Usage(call, problem);
  }
  if (!OpenToolStore(call, *services)) return kExitFailure;
  profile::ProfileSession& session = services->Profiles();
  // LoadAll reads the profile made active here.
  session.SetActiveProfile(*number);
  const settings::LoadResult loaded = session.LoadAll();
  // Shown, changed, written or reset as factory values only when there is no row: a row that
  // could not be read is an error, never "not stored yet".
  if (loaded == settings::LoadResult::kFailed)
    return Fail(call, kExitFailure,
                "cannot load profile " + std::to_string(*number) + ": " + services->db.GetLastErrorString());
  // Any result other than kLoaded or kFailed means no row, so the models hold factory values.
  Profile profile = ProfileOf(session, loaded == settings::LoadResult::kLoaded);

  if (action == "show") {
    if (json) {
      Json::StreamWriterBuilder builder;
      builder["indentation"] = "  ";
      builder["emitUTF8"] = true;
      *call.out << Json::writeString(builder, ProfileJson(profile)) << "\n";
    } else {
      PrintProfile(*call.out, profile);
    }
    return kExitOk;
  }
  if (action == "set") {
    // Everything is checked before anything is stored.
    SetOptions options(session.MouseSettings().Settings(), session.Lighting().Lights());
    if (std::string problem = options.Apply(args); !problem.empty()) return Usage(call, problem);
    session.MouseSettings().SetSettings(options.Mouse());
    session.Lighting().SetLights(options.Lights());
  } else if (action == "reset") {
    session.ResetAll();
    // The window's reset keeps the switch as the page shows it; a reset of a stored profile
    // from here puts it back to its factory state too.
    session.MouseSettings().SetSensitivitySwitch(false);
  }
  if (action != "write") {
    // set changes no button, so the stored buttons are left as they are.
    using profile::kLightingSlot, profile::kMouseSettingsSlot;
    // reset stores every slot, buttons included.
    bool saved = action == "set" ? session.Save({kMouseSettingsSlot, kLightingSlot}) : session.SaveAll();
    if (!saved)
      return Fail(call, kExitFailure,
                  "cannot store profile " + std::to_string(*number) + ": " + services->db.GetLastErrorString());
    *call.out << (action == "set" ? "stored" : "reset") << " profile " << *number << " of " << profile.key.user << "\n";
  }
  // The write action stores nothing and sends the profile as loaded. WriteProfile chooses its own
  // exit code.
  return write ? WriteProfile(call, session) : kExitOk;
}

// Runs during static initialization. The flag is kept only so that the call is made.
const bool registered = RegisterCommandWithHelp(
    {"profile", "show|set|write|reset N ...",
     "show, change, write or reset a stored profile (see profile --help)", &RunProfile},
    kUsage);

}  // namespace
}  // namespace kz::cli

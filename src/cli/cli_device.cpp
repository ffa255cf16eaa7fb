// The device commands of kzmousectl: list, status, send.
#include "cli_commands.h"

#include "base/log.h"
#include "device/channel.h"
#include "device/device_reader.h"
#include "device/hidm.h"
#include "device/presence.h"
#include "device/status_report.h"

#include <json/json.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <ostream>

namespace kz::cli {
namespace {

// The length of the well-formed UTF-8 sequence at text[at] (no overlong forms, surrogates or code
// points past U+10FFFF); 0 when none starts there.
size_t Utf8SequenceLength(const std::string& text, size_t at) {
  // Bytes are read as unsigned char so that the comparisons with 0x80 and above hold whether plain
  // char is signed or not.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  // An ASCII byte is a one-byte sequence here; control bytes are left for the caller to catch.
  if (lead < 0x80) return 1;
  size_t length = 0;
  // low and high bound the second byte only. E0 needs A0..BF (no overlong three-byte forms), ED
  // stops at 9F (no surrogates), F0 needs 90..BF (no overlong four-byte forms) and F4 stops at 8F
  // (nothing past U+10FFFF).
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  // C0 and C1 start only overlong forms, so they fall through to 0 together with bare continuation
  // bytes (80..BF) and F5..FF.
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead == 0xE0) length = 3, low = 0xA0;
  else if (lead == 0xED) length = 3, high = 0x9F;
  else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
  else if (lead == 0xF0) length = 4, low = 0x90;
  else if (lead == 0xF4) length = 4, high = 0x8F;
  else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
  else return 0;
  // The length is checked against the text before any later byte is read, so a sequence cut off at
  // the end, such as E2 82 as the last two bytes, gives 0.
  if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) return 0;
  // Bytes after the second only need the 10xxxxxx pattern; the narrowed range above already covers
  // the special leads.
  for (size_t i = 2; i < length; ++i)
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  return length;
}

// Writes the byte as \x and two uppercase hex digits, so 0x1B becomes \x1B; the five characters
// and the NUL fit the 8-byte buffer.
void AppendEscapedByte(std::string& out, unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  out += text;
}

}  // namespace

// Messages quote what the user typed; a torn or invalid UTF-8 sequence would reach the terminal as
// garbage (or as half of a character cut at a byte position), and a control byte could drive the
// terminal. Those bytes are shown as \xNN, whole characters as they are.
std::string ShowableText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    size_t length = Utf8SequenceLength(text, i);
    // The control test looks only at the first byte, and every multibyte lead is at least C2, so
    // it catches ASCII controls and DEL. An invalid byte is escaped alone and scanning goes on at
    // the next byte. For example, a torn E2 82 comes out as \xE2\x82.
    if (length == 0 || byte < 0x20 || byte == 0x7F) {
      AppendEscapedByte(out, byte);
      ++i;
      continue;
    }
    out.append(text, i, length);
    i += length;
  }
  return out;
}

namespace {

using device::StatusReport;

// How long QueryStatus waits for the first report before it gives up.
constexpr auto kStatusTimeout = std::chrono::seconds(3);

// Masks to the low byte so every value prints as exactly two digits; for example, 0x1234 prints as
// "34".
std::string Hex2(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value & 0xFF);
  return text;
}

std::string JsonText(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  return Json::writeString(builder, value);
}

// Only the first leftover argument is quoted in the message.
int RejectExtraArgs(const Invocation& call, const std::vector<std::string>& args, const char* usage) {
  return Fail(call, kExitUsage,
              "unexpected argument \"" + ShowableText(args.front()) + "\"; usage: kzmousectl " + usage);
}

int NoMouse(const Invocation& call) {
  return Fail(call, kExitNoMouse,
              call.simulate ? "the simulated mouse is unplugged"
                            : "no mouse present (USB 7616:530A); is it plugged in?");
}

int RunList(const Invocation& call) {
  std::vector<std::string> args = call.args;
  bool json = TakeFlag(args, "--json");
  if (!args.empty()) return RejectExtraArgs(call, args, "list [--json]");
  std::vector<std::string> mice = device::PresentMouseIdentifiers(*call.hidm);
  if (json) {
    Json::Value list(Json::arrayValue);
    for (const auto& id : mice) list.append(id);
    *call.out << JsonText(list) << "\n";
  } else {
    for (const auto& id : mice) *call.out << id << "\n";
  }
  // The list, or "[]" with --json, is printed even when it is empty. After that the empty case
  // reports the missing mouse and exits with code 3.
  return mice.empty() ? NoMouse(call) : kExitOk;
}

// Starts a reader (which sends "03F9") and takes the first status report it delivers.
std::optional<StatusReport> QueryStatus(device::HidmState& hidm) {
  // The reader's callbacks capture these locals by reference. That is why Stop and Join run before
  // the function returns and the locals go out of scope.
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<StatusReport> report;
  bool ended = false;
  device::DeviceReader reader(
      hidm,
      [&](const StatusReport& r) {
        std::lock_guard lock(mutex);
        // Only the first report is kept; later ones still wake the waiter but change nothing.
        if (!report) report = r;
        changed.notify_all();
      },
      [&] {
        std::lock_guard lock(mutex);
        // Lets the waiter return as soon as the reader ends, instead of sitting out the full
        // timeout.
        ended = true;
        changed.notify_all();
      });
  // A reader that fails to start gives the same empty result as a timeout, so RunStatus reports
  // both as "no status report".
  if (!reader.Start()) return std::nullopt;
  {
    std::unique_lock lock(mutex);
    // The predicate covers a report that arrived before the wait began, as well as spurious
    // wakeups.
    changed.wait_for(lock, kStatusTimeout, [&] { return report.has_value() || ended; });
  }
  reader.Stop();
  reader.Join();
  // The result is read under the same lock the callbacks used to write it.
  std::lock_guard lock(mutex);
  return report;
}

// rgb holds red in its low byte, green in the next and blue in the third. For example, 0xFF8040
// gives red 0x40, green 0x80 and blue 0xFF.
Json::Value LightJson(int breath, int rgb) {
  Json::Value light;
  light["breath"] = breath;
  light["red"] = rgb & 0xFF;
  light["green"] = (rgb >> 8) & 0xFF;
  light["blue"] = (rgb >> 16) & 0xFF;
  light["rgb"] = rgb;
  return light;
}

// "dpi" holds DpiOfLevel for levels 1 to 4, while "dpiRaw" holds the stored values at index level
// - 1.
Json::Value StatusJson(const StatusReport& r) {
  Json::Value v;
  v["firmware"] = r.FirmwareText();
  v["activeDpiLevel"] = r.activeDpiLevel;
  Json::Value dpi(Json::arrayValue), raw(Json::arrayValue);
  for (int level = 1; level <= 4; ++level) {
    dpi.append(r.DpiOfLevel(level));
    raw.append(r.dpi[static_cast<size_t>(level - 1)]);
  }
  v["dpi"] = dpi;
  v["dpiRaw"] = raw;
  v["reportRateCode"] = r.reportRateCode;
  v["sense"] = r.sense;
  v["sensitivityX"] = r.sensitivityX;
  v["sensitivityY"] = r.sensitivityY;
  v["sensitivitySwitch"] = r.sensitivitySwitch;
  v["light1"] = LightJson(r.light1Breath, r.light1Rgb);
  v["light2"] = LightJson(r.light2Breath, r.light2Rgb);
  v["lightSpeed"] = r.lightSpeed;
  v["clickFlags"] = r.clickFlags;
  v["movement"] = r.movement;
  v["bytes"] = HexDumpLower(r.bytes.data(), StatusReport::kLength);
  return v;
}

// Uses the same byte order as LightJson; Hex2 masks each shifted value down to one byte.
std::string LightText(int breath, int rgb) {
  return std::string(breath ? "breathing" : "steady") + ", red " + Hex2(rgb) + " green " + Hex2(rgb >> 8) +
         " blue " + Hex2(rgb >> 16);
}

void PrintStatus(std::ostream& out, const StatusReport& r) {
  out << "firmware            " << r.FirmwareText() << "\n"
      << "active DPI level    " << r.activeDpiLevel << "\n"
      << "DPI levels          ";
  for (int level = 1; level <= 4; ++level) {
    int dpi = r.DpiOfLevel(level);
    // A level whose DPI is 0 prints as "off"; a space follows each of the first three levels and a
    // newline follows the fourth.
    out << (dpi ? std::to_string(dpi) : std::string("off")) << (level < 4 ? " " : "\n");
  }
  out << "report rate code    " << Hex2(r.reportRateCode) << "\n"
      << "sense x y           " << Hex2(r.sense) << " " << Hex2(r.sensitivityX) << " " << Hex2(r.sensitivityY) << "\n"
      << "sensitivity switch  " << r.sensitivitySwitch << "\n"
      << "light 1             " << LightText(r.light1Breath, r.light1Rgb) << "\n"
      << "light 2             " << LightText(r.light2Breath, r.light2Rgb) << "\n"
      << "light speed         " << r.lightSpeed << "\n"
      << "click flags         " << Hex2(r.clickFlags) << "\n"
      << "movement            " << r.movement << "\n"
      << "bytes               " << HexDumpLower(r.bytes.data(), StatusReport::kLength) << "\n";
}

int RunStatus(const Invocation& call) {
  std::vector<std::string> args = call.args;
  bool json = TakeFlag(args, "--json");
  if (!args.empty()) return RejectExtraArgs(call, args, "status [--json]");
  // The arguments are checked before the mouse is touched, presence is checked before the
  // connection is opened, and the query comes only after a successful open.
  if (!device::IsMousePresent(*call.hidm)) return NoMouse(call);
  if (!device::OpenConnection(*call.hidm))
    return Fail(call, kExitNoMouse, "cannot open the mouse: " + LastHidErrorText());
  std::optional<StatusReport> report = QueryStatus(*call.hidm);
  // Both a timeout and a reader that never started end here with exit code 5.
  if (!report) return Fail(call, kExitNoReport, "the mouse sent no status report");
  if (json) *call.out << JsonText(StatusJson(*report)) << "\n";
  else PrintStatus(*call.out, *report);
  return kExitOk;
}

// The channel reads any character that is not a hex digit as 0 and drops a lone last digit; typed
// by hand, either is a mistake, so the tool refuses such a text instead of sending other bytes.
std::string CheckCommandText(const std::string& text) {
  size_t digits = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ' ') {
      if (digits % 2 != 0) return "a byte needs two hex digits (at position " + std::to_string(i + 1) + ")";
      continue;
    }
    if (!std::isxdigit(static_cast<unsigned char>(c))) {
      // The whole character, not its first byte; a torn one is shown with all of its bytes.
      size_t length = Utf8SequenceLength(text, i);
      // For a torn sequence, up to three following continuation bytes are taken along so the whole
      // broken character is quoted, each byte escaped.
      if (length == 0)
        for (length = 1; length < 4 && i + length < text.size() &&
                         (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80;)
          ++length;
      return "\"" + ShowableText(text.substr(i, length)) + "\" is not a hex digit (at position " +
             std::to_string(i + 1) + ")";
    }
    ++digits;
  }
  if (digits % 2 != 0) return "a byte needs two hex digits (the last one has one)";
  // This catches both an empty text and a text of spaces only.
  if (digits == 0) return "no bytes in the command text";
  // The byte count is digits / 2. For example, "03 10 04" has 6 digits and so 3 bytes.
  if (digits / 2 > static_cast<size_t>(device::kOutputReportLength))
    return "the command has " + std::to_string(digits / 2) + " bytes, at most " +
           std::to_string(device::kOutputReportLength) + " fit one report";
  return {};
}

int RunSend(const Invocation& call) {
  // Exactly one argument is accepted, so a text containing spaces has to reach the tool quoted as
  // a single argument.
  if (call.args.size() != 1) return Fail(call, kExitUsage, "usage: kzmousectl send TEXT (for example \"03 10 04 01 20 40 80 A4\")");
  const std::string& text = call.args.front();
  if (std::string problem = CheckCommandText(text); !problem.empty())
    return Fail(call, kExitUsage, "bad command text: " + problem);
  // The text is validated before presence is checked, so a bad text exits with code 2 even when no
  // mouse is plugged in.
  if (!device::IsMousePresent(*call.hidm)) return NoMouse(call);
  if (!device::SendCommandText(*call.hidm, text))
    return Fail(call, kExitWriteFailed, "the mouse did not take the command: " + LastHidErrorText());
  // The echoed bytes are converted from the text again; the last character of the dump is dropped
  // before it is printed.
  std::vector<unsigned char> bytes = device::CommandTextToBytes(text);
  std::string sent = HexDumpLower(bytes.data(), static_cast<int>(bytes.size()));
  if (!sent.empty()) sent.pop_back();
  *call.out << "sent " << sent << "\n";
  return kExitOk;
}

// Registration happens during static initialisation. Because of &&, a failed registration skips
// the ones after it.
const bool registered = RegisterCommand({"list", "[--json]", "list the present mice", &RunList}) &&
                        RegisterCommand({"status", "[--json]", "ask the mouse for its state and show it", &RunStatus}) &&
                        RegisterCommand({"send", "TEXT", "send one command text (hex bytes, e.g. \"03 10 04 01 20 40 80 A4\")", &RunSend});

}  // namespace
}  // namespace kz::cli

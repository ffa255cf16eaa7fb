/*
 * Builds the services one run of the tool uses and opens the database behind them.
 * MakeToolServices wires in the data and program folders, a pointer store with factory values and
 * a direct writer to the invocation's mouse. OpenToolStore must succeed before any session reads
 * rows, and WriteProfile then sends the active profile of such a session. ToolStoreExists lets a
 * command check for a database without making one. ValidUtf8 cleans stored texts for JSON output.
 */
#include "cli_store.h"

#include "base/paths.h"
#include "device/presence.h"
#include "device/write_sequence.h"
#include "settings/mouse_settings.h"
#include "settings/pointer_settings.h"
#include "store/schema.h"

namespace kz::cli {
namespace {

// The pointer values a fresh profile stands for, so that storing a profile records its own.
std::shared_ptr<settings::PointerSettings> FactoryPointer() {
  // Values are derived from a default-constructed MouseSettings, so the pointer agrees with a
  // profile that has no stored row yet.
  auto pointer = std::make_shared<settings::InMemoryPointerSettings>();
  settings::MouseSettings factory;
  pointer->SetDoubleClickTime(settings::DoubleClickTimeOfStep(factory.doubleClick));
  pointer->SetWheelScrollLines(settings::WheelScrollLinesOf(factory.scrollByPage, factory.scrollSpeed));
  pointer->SetMouseSpeed(settings::MouseSpeedOfStep(factory.pointerSpeed));
  return pointer;
}

}  // namespace

namespace {

std::unique_ptr<app::Services> ToolServices(QueueDispatcher& dispatcher, app::Options options,
                                            std::shared_ptr<device::HidmState> hidm) {
  app::ServiceParts parts;
  parts.values.dataDir = paths::DataDir();
  parts.values.programDir = paths::ProgramDir();
  parts.options = std::move(options);
  parts.dispatcher = &dispatcher;
  parts.pointer = FactoryPointer();
  // Without a mouse from the invocation, a new HidmState is made, so the writer and presence
  // checks always have a state to use.
  parts.hidm = hidm ? std::move(hidm) : std::make_shared<device::HidmState>();
  parts.writer = std::make_unique<device::DirectWriter>(device::ChannelLink(*parts.hidm));
  parts.pages.pageSlots = 3;  // the settings pages: mouse settings, buttons, lighting
  parts.desktopKeyring = true;
  return std::make_unique<app::Services>(std::move(parts));
}

}  // namespace

std::unique_ptr<app::Services> MakeToolServices(const Invocation& call, QueueDispatcher& dispatcher) {
  return ToolServices(dispatcher, call.options, call.hidm);
}

std::unique_ptr<app::Services> MakeToolServices(QueueDispatcher& dispatcher) {
  return ToolServices(dispatcher, {}, nullptr);
}

bool OpenToolStore(const Invocation& call, app::Services& services) {
  // An empty data folder means no home folder was found.
  const std::string& dataDir = services.values.dataDir;
  // Named here, before the database's own "unable to open database file" would hide the cause.
  if (dataDir.empty()) {
    Fail(call, kExitFailure, ShowableText(paths::NoHomeText()));
    return false;
  }
  // The database path is checked before the folder is made, so a bad path creates nothing.
  if (std::string problem = paths::PathProblem(dataDir + store::kDatabaseFileName); !problem.empty()) {
    Fail(call, kExitFailure, ShowableText(problem));
    return false;
  }
  if (std::string problem; !paths::MakeOwnDir(dataDir, &problem)) {
    Fail(call, kExitFailure, "cannot make the data folder " + ShowableText(dataDir) + ": " + ShowableText(problem));
    return false;
  }
  // The tool may wait for the window's short writes.
  switch (app::OpenStoreAndUser(services, 5000)) {
    case app::StoreResult::kNoDatabase:
      Fail(call, kExitFailure, "cannot open the database in " + ShowableText(dataDir) + ": " +
                                        ShowableText(services.db.GetLastErrorString()));
      return false;
    case app::StoreResult::kNoUser:
      Fail(call, kExitFailure, "cannot load the current user: " + services.db.GetLastErrorString());
      return false;
    case app::StoreResult::kOk:
      break;
  }
  return true;
}

// Presence is checked first, so an absent mouse gets its own exit code and no write is tried.
int WriteProfile(const Invocation& call, profile::ProfileSession& session) {
  if (!device::IsMousePresent(*call.hidm))
    return Fail(call, kExitNoMouse, call.simulate ? "the simulated mouse is unplugged"
                                                  : "no mouse present (USB 7616:530A); is it plugged in?");
  bool ok = false;
  session.WriteProfile([&ok](bool written) { ok = written; });  // a direct writer: done at once
  // The HID error text comes from the last device call, which is the write just made.
  if (!ok) return Fail(call, kExitWriteFailed, "the mouse did not take the settings: " + LastHidErrorText());
  *call.out << "wrote profile " << session.ActiveProfile() << " to the mouse\n";
  return kExitOk;
}

bool ToolStoreExists(const app::Services& services) {
  // OpenOrCreate starts from the program folder's database when the data folder has none.
  return paths::FileExists(services.values.dataDir + store::kDatabaseFileName) ||
         paths::FileExists(services.values.programDir + store::kDatabaseFileName);
}

// Copies each well-formed UTF-8 sequence whole and replaces each bad byte with U+FFFD. Only one
// byte is consumed on failure, so the next byte is checked afresh. For example, E2 82 'A' becomes
// U+FFFD U+FFFD 'A'.
std::string ValidUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  auto continuation = [&](size_t at, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return at < size && bytes[at] >= low && bytes[at] <= high;
  };
  for (size_t i = 0; i < size;) {
    const unsigned char b = bytes[i];
    size_t length = 0;
    // Bytes 80-C1 and F5-FF never start a sequence. The lower bounds after E0 and F0 reject
    // overlong forms, ED excludes surrogates, and F4 stops at U+10FFFF.
    if (b < 0x80) length = 1;
    else if (b >= 0xC2 && b <= 0xDF) length = continuation(i + 1) ? 2 : 0;
    else if (b == 0xE0) length = continuation(i + 1, 0xA0) && continuation(i + 2) ? 3 : 0;
    else if (b == 0xED) length = continuation(i + 1, 0x80, 0x9F) && continuation(i + 2) ? 3 : 0;  // no surrogates
    else if (b >= 0xE1 && b <= 0xEF) length = continuation(i + 1) && continuation(i + 2) ? 3 : 0;
    else if (b == 0xF0) length = continuation(i + 1, 0x90) && continuation(i + 2) && continuation(i + 3) ? 4 : 0;
    else if (b == 0xF4) length = continuation(i + 1, 0x80, 0x8F) && continuation(i + 2) && continuation(i + 3) ? 4 : 0;
    else if (b >= 0xF1 && b <= 0xF3) length = continuation(i + 1) && continuation(i + 2) && continuation(i + 3) ? 4 : 0;
    // EF BF BD is the UTF-8 encoding of U+FFFD.
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  return out;
}

}  // namespace kz::cli

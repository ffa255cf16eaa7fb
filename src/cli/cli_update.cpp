// The update commands of kzmousectl: firmware flash FILE, update check [--json].
#include "cli_commands.h"
#include "cli_store.h"

#include <json/json.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <unistd.h>

#include "base/constants.h"
#include "base/paths.h"
#include "device/write_sequence.h"
#include "update/downloader.h"
#include "update/firmware_flash.h"
#include "update/install.h"
#include "update/manifest.h"
#include "update/update_check.h"
#include "update/update_files.h"
#include "update/update_texts.h"

namespace kz::cli {
namespace {

constexpr const char* kFirmwareHelp =
    "usage: kzmousectl [--simulate] firmware flash FILE\n\n"
    "Writes the firmware image FILE (text lines laid out like S1 records) into the mouse. The\n"
    "image is checked whole first: a line that is not hexadecimal, of odd length, whose count does\n"
    "not match its length or is below 3, or that does not fit one report, and an image without any\n"
    "record, are refused before anything is sent (\"无法打开固件更新包！\", exit 1). When the mouse\n"
    "refuses the start command nothing else is sent (\"更新失败，设备可能未接入电脑!\", exit 4).\n"
    "Otherwise the whole sequence runs (a later refusal is passed over), \"固件更新完毕！\" is printed\n"
    "and the exit code is 0. On a terminal the records sent are shown as they go.\n";

constexpr const char* kUpdateHelp =
    "usage: kzmousectl update check [--json]\n\n"
    "Fetches the update manifest (http://HOST:4778/kzver.txt, HOST from KZMOUSE_UPDATE_HOST) and\n"
    "shows what it offers against what runs: the software version of this build and the firmware\n"
    "version last recorded in the database (kz_global.hard_ver; \"0.3\" without a database). Any\n"
    "difference counts as new. --json prints\n"
    "  {\"software\": {\"installed\": ..., \"offered\": ..., \"new\": true|false}, \"firmware\": {...}}\n"
    "A manifest that cannot be fetched or has no \"ver\" prints \"无法获取更新信息，请检查网络！\"\n"
    "and exits 1. The manifest counts only with its signature (kzver.txt.sig) by a trusted key\n"
    "(built in, /etc/kzMouse/update-keys, or KZMOUSE_UPDATE_KEYS=DIR for a program that is not\n"
    "installed under a root-owned prefix) and the SHA-256 of both downloads; otherwise it says why\n"
    "and exits 1. Nothing is downloaded or installed.\n";

// Takes exactly two arguments, the word flash and the image path; anything else is a usage
// failure. Progress is shown only when standard error is a terminal and an error stream is set.
// The outcome maps to three exit codes: not submitted gives kExitFailure, submitted but not
// confirmed gives kExitWriteFailed, confirmed gives kExitOk.
int RunFirmware(const Invocation& call) {
  std::vector<std::string> args = call.args;
  if (args.size() != 2 || args[0] != "flash") return Fail(call, kExitUsage, "usage: kzmousectl firmware flash FILE");
  const std::string& path = args[1];
  const bool terminal = ::isatty(STDERR_FILENO) == 1 && call.err;
  update::FlashReport report;
  // Status lines go to standard output and are flushed one by one, so they appear while the flash
  // is still running.
  report.status = [&call](const std::string& line) { *call.out << line << "\n" << std::flush; };
  // The carriage return rewrites one line in place. The newline comes only on the last record, so
  // 3/40 is overwritten but 40/40 stays on screen.
  if (terminal)
    report.progress = [&call](long long done, long long total) {
      *call.err << "\r" << done << "/" << total << " records" << (done == total ? "\n" : "") << std::flush;
    };
  // Each record goes out on the HID state's own channel, with no writer thread in between.
  device::DirectWriter writer(device::ChannelLink(*call.hidm));
  bool finished = false;
  // finished stays false unless the completion callback reports success. A refused start command
  // therefore ends as kExitWriteFailed, while an image refused before sending returns false here.
  bool submitted = update::FlashFirmware(path, writer, report, [&finished](bool ok) { finished = ok; });
  if (!submitted) return kExitFailure;
  return finished ? kExitOk : kExitWriteFailed;
}

// The firmware version recorded in the database, or kDefaultFirmwareVersion when there is no
// database or it cannot be opened. The dispatcher is declared before the services, so the
// services, which hold a reference to it, are destroyed first.
std::string InstalledFirmware(const Invocation& call) {
  QueueDispatcher dispatcher;
  std::unique_ptr<app::Services> services = MakeToolServices(call, dispatcher);
  if (!ToolStoreExists(*services) || !OpenToolStore(call, *services)) return kDefaultFirmwareVersion;
  return services->session.FirmwareVersion();
}

// new is plain string inequality, not an ordering: installed 0.3 against offered 0.2 still gives
// new true.
Json::Value Offer(const std::string& installed, const std::string& offered) {
  Json::Value member(Json::objectValue);
  member["installed"] = ValidUtf8(installed);
  member["offered"] = ValidUtf8(offered);
  member["new"] = installed != offered;
  return member;
}

int RunUpdate(const Invocation& call) {
  std::vector<std::string> args = call.args;
  const bool json = TakeFlag(args, "--json");
  // After the flag is taken out, exactly the word check must remain.
  if (args.size() != 1 || args[0] != "check") return Fail(call, kExitUsage, "usage: kzmousectl update check [--json]");

  // The manifest goes to a folder of its own: a window program's check may be using ver.ini.
  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp replaces the trailing XXXXXX in place, which is why the string's own buffer is passed.
  // An unset or empty TMPDIR falls back to /tmp.
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/kzmousectl-update-XXXXXX";
  if (!::mkdtemp(folder.data())) return Fail(call, kExitFailure, "no temporary folder can be made");
  std::unique_ptr<update::Downloader> downloader = update::MakeHttpDownloader();
  const std::string manifestPath = folder + "/kzver.txt";
  // Stays false for the whole fetch, since nothing in this command sets it.
  std::atomic<bool> never{false};
  update::Manifest manifest;
  const char* problem =
      update::FetchManifest(*downloader, update::ManifestUrlFor(call.options.updateHost), manifestPath,
                            update::TrustedUpdateKeys(call.options.updateKeys), manifest, never);
  // The folder is removed before the result is looked at, so neither a failed nor a successful
  // check leaves it behind; the parsed manifest is already in memory.
  update::DeleteFolder(folder);
  // A manifest that was fetched and accepted but has an empty ver is treated like a failed fetch
  // and reported with kNoUpdateInfo.
  if (problem || manifest.ver.empty()) {
    *call.err << (problem ? problem : update::text::kNoUpdateInfo) << "\n";
    return kExitFailure;
  }
  // The database is opened only once the manifest is known to be usable.
  const std::string firmware = InstalledFirmware(call);
  if (json) {
    Json::Value root(Json::objectValue);
    root["software"] = Offer(kSoftwareVersion, manifest.ver);
    root["firmware"] = Offer(firmware, manifest.hardver);
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    *call.out << Json::writeString(builder, root) << "\n";
    return kExitOk;
  }
  // Appends (new) whenever the two strings differ, matching the new member of the JSON form.
  auto line = [&](const char* what, const std::string& installed, const std::string& offered) {
    *call.out << what << installed << ", offered " << offered << (installed != offered ? " (new)" : "") << "\n";
  };
  line("software: installed ", kSoftwareVersion, manifest.ver);
  line("firmware: installed ", firmware, manifest.hardver);
  return kExitOk;
}

// Runs at static initialisation, so both commands are in the table before main looks them up.
// Because of &&, the update command is registered only when the firmware registration returns
// true.
const bool registered =
    RegisterCommandWithHelp({"firmware", "flash FILE", "write a firmware image into the mouse", &RunFirmware},
                            kFirmwareHelp) &&
    RegisterCommandWithHelp({"update", "check [--json]", "show what the update server offers", &RunUpdate},
                            kUpdateHelp);

}  // namespace
}  // namespace kz::cli

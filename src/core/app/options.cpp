/*
 * Turns an environment lookup and the command line into Options. The lookup is passed in so tests
 * can supply a fake environment. ReadProcessOptions plugs in getenv and adds the running
 * executable's folder as a place for update keys.
 */
#include "app/options.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "cloud/api_request.h"
#include "device/sim_control.h"

namespace kz::app {

Options ReadOptions(const Environment& environment, const std::vector<std::string>& args) {
  // An unset variable and an empty one both read as "".
  auto value = [&](const char* name) { return environment(name).value_or(""); };
  Options options;
  // The search starts after args[0]; the empty check keeps begin() from moving past end(). For
  // {kzMouse, --simulate} this is true, for {--simulate} alone it is false.
  options.device.simulate = value("KZMOUSE_DEVICE") == "sim" ||
                            std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), "--simulate") != args.end();
  options.device.statePath = value("KZMOUSE_SIM_STATE");
  options.device.tracePath = value("KZMOUSE_SIM_TRACE");
  options.device.controlPath = value(device::kSimControlVariable);
  options.apiBase = cloud::ApiBase(value("KZMOUSE_API_BASE"));
  options.updateHost = value("KZMOUSE_UPDATE_HOST");
  options.updateKeys.userDir = value("KZMOUSE_UPDATE_KEYS");
  options.language = value("KZMOUSE_LANG");
  options.desktop = value("XDG_CURRENT_DESKTOP");
  return options;
}

Options ReadProcessOptions(const std::vector<std::string>& args) {
  Options options = ReadOptions(
      [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr) return std::nullopt;
        return std::string(value);
      },
      args);
  std::error_code error;
  // For /opt/kz/kzMouse this gives /opt/kz, with no trailing slash. When the link cannot be read,
  // the path is empty and so is programDir.
  options.updateKeys.programDir = std::filesystem::read_symlink("/proc/self/exe", error).parent_path().string();
  return options;
}

}  // namespace kz::app

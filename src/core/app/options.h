#pragma once
// The settings a run takes from its environment and command line, read once at start and carried
// by the services to whoever needs them; nothing below reads the environment itself.
//
//   KZMOUSE_DEVICE=sim or --simulate   the built-in simulated mouse instead of hidapi
//   KZMOUSE_SIM_STATE=FILE            the simulated mouse's on-board state
//   KZMOUSE_SIM_TRACE=FILE            the simulated mouse's trace of received commands
//   KZMOUSE_SIM_CONTROL=PATH          the FIFO that drives the simulated mouse from outside
//   KZMOUSE_API_BASE=URL              the web API base address
//   KZMOUSE_UPDATE_HOST=HOST[:PORT]   the update server
//   KZMOUSE_UPDATE_KEYS=DIR           more keys for update manifests (update/trusted_keys.h)
//   KZMOUSE_LANG=en|zh                the language of shown texts
//   XDG_CURRENT_DESKTOP               the desktop whose pointer settings are used (GNOME's only)
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/hidm.h"
#include "update/trusted_keys.h"

namespace kz::app {

struct Options {
  device::BackendOptions device;
  // Always an http:// or https:// address ending in "/" (cloud::ApiBase of the setting).
  std::string apiBase;
  // As given; "" leaves the compiled-in host (update::ManifestUrlFor).
  std::string updateHost;
  // Where update manifest keys are looked for; the program folder is filled in by
  // ReadProcessOptions (the running executable's), tests set it themselves.
  update::KeySources updateKeys;
  // As given; base/language.h decides what counts.
  std::string language;
  // XDG_CURRENT_DESKTOP: whose pointer settings the program may change.
  std::string desktop;
};

// The value of an environment variable, nothing when unset.
using Environment = std::function<std::optional<std::string>(const char* name)>;

// `args` is the whole command line, the program name first; only "--simulate" counts there.
Options ReadOptions(const Environment& environment, const std::vector<std::string>& args);
// The same over this process's environment.
Options ReadProcessOptions(const std::vector<std::string>& args);

}  // namespace kz::app

/*
 * Builds the run's services from their parts, putting defaults in place for any part left empty.
 * Opens the database and loads the current user into the session. Composes the desktop's pointer
 * settings for a program run.
 */
#include "app/services.h"

#include "base/log.h"
#include "device/device_writer.h"
#include "settings/applied_pointer_settings.h"
#include "settings/desktop_pointer_settings.h"
#include "store/schema.h"
#include "store/users.h"

namespace kz::app {

// Members are initialised in declaration order. backend comes before hidm_, so parts.hidm is read
// here before it is moved into hidm_. hidm_ comes before writer_, so the default writer finds it
// ready. parts.dispatcher is dereferenced and must not be null.
Services::Services(ServiceParts parts)
    : values(std::move(parts.values)),
      options(std::move(parts.options)),
      dispatcher(*parts.dispatcher),
      backend(parts.hidm ? parts.hidm->Backend() : std::move(parts.backend)),
      pointer(parts.pointer ? std::move(parts.pointer) : std::make_shared<settings::InMemoryPointerSettings>()),
      clock(std::move(parts.clock)),
      notifier_(parts.notifier),
      hidm_(parts.hidm ? std::move(parts.hidm) : std::make_shared<device::HidmState>(backend)),
      writer_(parts.writer ? std::move(parts.writer)
                           : std::make_unique<device::DeviceWriter>(device::ChannelLink(*hidm_), dispatcher)),
      secrets_(parts.desktopKeyring ? cloud::DesktopKeyring() : cloud::NoKeyring()) {
  // Built in the body because it needs db, session and the finished writer_.
  profiles_ = std::make_unique<profile::ProfileSession>(db, session, pointer, *writer_, parts.pages);
  // The usage counters are attached only when the configured pages include slot 5.
  if (profiles_->HasPage(kCounterSlot)) profiles_->SetSlotModel(kCounterSlot, &counters_);
  switcher_ = std::make_unique<profile::ProfileSwitcher>(*profiles_, dispatcher);
}

// The switcher and profile session refer to the writer, so they go first. The writer then finishes
// while hidm_ and the other members still exist.
Services::~Services() {
  switcher_.reset();
  profiles_.reset();
  writer_.reset();
}

StoreResult OpenStoreAndUser(Services& services, int busyTimeoutMs) {
  const ProcessValues& values = services.values;
  if (!store::OpenOrCreate(services.db, values.dataDir, values.programDir, values.softwareVersion,
                           kDefaultFirmwareVersion, services.Messages()))
    return StoreResult::kNoDatabase;
  // Set only after a successful open.
  services.db.SetBusyTimeout(busyTimeoutMs);
  store::CurrentUser user;  // the local user is never synchronised: its sync version stays 0
  // On failure the user's fields keep their defaults, and those defaults are still copied into the
  // session and used for the active profile below.
  const bool loaded = store::LoadCurrentUser(services.db, store::kPlaceholderPassword, user);
  services.session.Update([&](SessionValues& v) {
    v.userName = user.userName;
    v.firmwareVersion = user.firmwareVersion;
  });
  services.Profiles().SetActiveProfile(user.activeProfile);
  if (loaded) return StoreResult::kOk;
  // The reason stays the database's last error for the caller to show.
  Log("cannot load the current user: %s", services.db.GetLastErrorString().c_str());
  return StoreResult::kNoUser;
}

std::shared_ptr<settings::PointerSettings> DesktopPointerSettingsFor(const std::string& dataDir,
                                                                     const std::string& currentDesktop) {
  // The desktop settings file lives in the data folder; the wrapper applies changes in the
  // background.
  return std::make_shared<settings::AppliedPointerSettings>(
      std::make_shared<settings::DesktopPointerSettings>(dataDir + settings::kPointerSettingsFileName,
                                                         settings::DesktopSchemas{.currentDesktop = currentDesktop}),
      settings::AppliedPointerSettings::Apply::kInBackground);
}

}  // namespace kz::app

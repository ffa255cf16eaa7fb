#pragma once
// What the program is made of at run time, made once at start and passed down: the run's options,
// the database connection, the desktop's pointer settings, the mouse (its HID backend and the writer that
// talks to it), the dispatcher to the owning thread, the session values, the clock and the
// profile session over the page models. Nothing of it is a hidden process-wide singleton, so a
// test builds its own with fakes and never reaches the real desktop, mouse or home folder.
#include <memory>

#include "app/options.h"
#include "base/clock.h"
#include "base/dispatcher.h"
#include "base/notify.h"
#include "base/session.h"
#include "cloud/secret_store.h"
#include "device/hidm.h"
#include "device/write_sequence.h"
#include "honor/usage_counters.h"
#include "profile/profile_session.h"
#include "profile/profile_switcher.h"
#include "settings/pointer_settings.h"
#include "store/database.h"

namespace kz::app {

struct ServiceParts {
  ProcessValues values;
  Options options;
  Dispatcher* dispatcher = nullptr;  // required
  // Where the user is told things; nullptr: the services' own, to standard error.
  Notifier* notifier = nullptr;
  // The mouse: the backend of the services' own HID state; nullptr: none.
  std::shared_ptr<device::HidBackend> backend;
  // A HID state shared with its maker (the command-line tool's); it then gives the backend.
  std::shared_ptr<device::HidmState> hidm;
  // nullptr keeps the pointer settings in memory.
  std::shared_ptr<settings::PointerSettings> pointer;
  // nullptr gives a writer thread over the command channel (device::DeviceWriter).
  std::unique_ptr<device::SequenceWriter> writer;
  Clock clock;
  profile::ProfileSession::Options pages;
  // The account's secrets in the desktop's keyring when one answers; off keeps them in the data
  // folder, and a test's services away from the machine's keyring.
  bool desktopKeyring = false;
};

class Services {
 public:
  explicit Services(ServiceParts parts);
  // Finishes the writer's queue before the HID state goes.
  ~Services();
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  const ProcessValues values;
  const Options options;
  Dispatcher& dispatcher;
  const std::shared_ptr<device::HidBackend> backend;
  const std::shared_ptr<settings::PointerSettings> pointer;
  const Clock clock;
  store::Database db;
  Session session;

  // The HID state (backend and connection) the reader, the writer and the presence test use.
  device::HidmState& Hidm() { return *hidm_; }
  // Messages for the user (base/notify.h).
  Notifier& Messages() { return notifier_ ? *notifier_ : ownNotifier_; }
  device::SequenceWriter& Writer() { return *writer_; }
  profile::ProfileSession& Profiles() { return *profiles_; }
  // Selects profiles and brings the mouse to them; takes the mouse's status reports.
  profile::ProfileSwitcher& Switcher() { return *switcher_; }
  // The statistics page's usage counters; in the profile session's walks (slot kCounterSlot)
  // when the pages reach that slot.
  honor::UsageCounters& Counters() { return counters_; }
  static constexpr int kCounterSlot = 5;
  // The keyring of the account's secrets (never to be called on the window's thread).
  cloud::SecretStore& Secrets() { return *secrets_; }

 private:
  Notifier* notifier_;
  Notifier ownNotifier_;
  std::shared_ptr<device::HidmState> hidm_;
  std::unique_ptr<device::SequenceWriter> writer_;
  honor::UsageCounters counters_;
  std::shared_ptr<cloud::SecretStore> secrets_;
  std::unique_ptr<profile::ProfileSession> profiles_;
  std::unique_ptr<profile::ProfileSwitcher> switcher_;
};

enum class StoreResult { kOk, kNoDatabase, kNoUser };

// Opens (or creates) the database in the services' data folder with the given busy time-out, and
// starts as its current user: the session's user and firmware version, the active profile. The
// user has been told of a database that cannot be opened (kNoDatabase); kNoUser leaves the
// defaults in place, logs why and keeps the reason as the database's last error.
StoreResult OpenStoreAndUser(Services& services, int busyTimeoutMs);

// The desktop's pointer settings of a program run: the desktop's own (or a file in the data
// folder), touched only when a value changes.
// `currentDesktop`: the session's XDG_CURRENT_DESKTOP.
std::shared_ptr<settings::PointerSettings> DesktopPointerSettingsFor(const std::string& dataDir,
                                                                     const std::string& currentDesktop);

}  // namespace kz::app

#pragma once
// The program's one window: a frameless 1024 x 768 frame with the page tabs, the command column,
// the five profile buttons, ten page slots and the two account panels; it subscribes to the device
// supervisor and owns the tray icon, the timers and the events the sync threads wait on.
//
// Everything here runs on the user-interface thread. The device supervisor hands connection changes
// over through the dispatcher and each status report to the profile switcher, which brings it (and
// any that queued up meanwhile) to this thread; the page walks are the profile session's, and
// everything that goes to the mouse goes through the services' writer thread, whose results come
// back queued: the window never waits for the mouse.
#include <QPointer>
#include <array>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "base/event.h"
#include "cloud/sync_engine.h"
#include "device/device_supervisor.h"
#include "gui/kit/cdlg_base.h"
#include "store/failure_cause.h"
#include "store/retry_later.h"

class QSocketNotifier;
class QTimer;
class QUrl;

namespace kz::app {
class Services;
}
namespace kz::profile {
class ProfileSession;
class ProfileSwitcher;
}
namespace kz::cloud {
class Account;
}

namespace kzgui {

namespace kit {
class SkinButton;
}
class TrayMenu;
class TrayPresence;

class CDlgMain : public kit::CDlgBase {
  Q_OBJECT
 public:
  static constexpr int kSlotCount = 10;
  static constexpr int kFirstButton = 2000;
  static constexpr int kButtonCount = 16;
  enum Command {
    kHide = 2000, kQuit = 2001, kFirstTab = 2002, kLastTab = 2006, kFactoryReset = 2007, kApply = 2008,
    kSaveAll = 2009, kQuit2 = 2010, kFirstProfile = 2011, kLastProfile = 2015
  };
  // Command ids of the tray menu.
  static constexpr int kTrayOpen = 32772;
  static constexpr int kTrayExit = 57665;
  static constexpr int kDeviceTimerMs = kz::device::DeviceSupervisor::kStatusTickMs;
  // Timer 3: the statistics page's counters are stored (when they changed) and shown.
  static constexpr int kCountersTimerMs = 2000;
  static constexpr int kHonorSlot = 3;
  static constexpr int kStatisticsSlot = 5;
  // How long closing waits for another program's lock, for the saves that waited for it.
  static constexpr int kClosingBusyTimeoutMs = 1000;
  // Answers of the question asked before a profile change, exit or login drops an edit
  // (cancelling is the tip's kClosed).
  enum EditAnswer { kSaveEdits = 10, kDiscardEdits = 11 };

  // Makes a page for a slot over the services' models; an empty function leaves the slot empty.
  using PageFactory = std::function<kit::CDlgBase*(QWidget* parent, kz::app::Services& services)>;
  struct Options {
    kz::app::Services* services = nullptr;  // required; outlives the window
    std::array<PageFactory, kSlotCount> pages;  // defaults: see DefaultPages()
    bool useTray = true;
    // The bus whose StatusNotifierWatcher may show the tray icon; empty: the session bus.
    QString trayBus;
    // The account and sync threads: the service's address and the threads' timing.
    kz::cloud::SyncOptions sync;
    // Opens a page of the service in the browser; empty: QDesktopServices.
    std::function<bool(const QUrl&)> openUrl;
  };
  // The pages of the program: slot 0 mouse settings, slot 1 buttons, slot 2 lighting, slot 4
  // support; slots 3 and 5 plain pages for now, 6 to 9 empty.
  static std::array<PageFactory, kSlotCount> DefaultPages();

  explicit CDlgMain(Options options, QWidget* parent = nullptr);
  ~CDlgMain() override;

  // Page walks over the slots in slot order.
  bool LoadFromStore() override;   // load all pages; a page without a row gets its defaults
  bool SaveToStore() override;     // save all pages; tells the user when that failed
  void ResetToDefaults() override; // factory reset, already confirmed; the mouse is written later
  // Saves all pages and writes the shown page to the mouse; tells the user how it went once the
  // mouse has answered.
  void Apply();
  // A profile chosen with the profile buttons or in the tray: made active, its pages shown, and
  // what the mouse needs of it written (the profile switcher's); a refusal is told in the tray.
  void SelectProfile(int profile);
  // A command of the window (button ids 2000 to 2015, tray menu ids).
  void RunCommand(int id);
  // Back from the tray (or from being minimised).
  void Restore();
  void HideToTray();

  kit::CDlgBase* Page(int slot) const;
  kit::SkinButton* Button(int id) const;
  int CurrentPage() const { return currentPage_; }
  QWidget* LoginPanel() const { return loginPanel_; }
  QWidget* LoggedInPanel() const { return loggedInPanel_; }
  kz::cloud::Account& Account() { return *account_; }
  kz::cloud::SyncEngine& Sync() { return *sync_; }
  // The tray icon, shown whenever a tray appears; nullptr without useTray.
  TrayPresence* TrayIcon() const { return tray_; }
  // The tray's menu; it exists also where the desktop shows no tray.
  TrayMenu* Tray() const { return trayMenu_; }
  // The last short notification of the tray (the mouse arrived or left, a switch failed).
  QString LastNotification() const { return lastNotification_; }

  // Device side. A tick of the device timer is the supervisor's: it starts the reader when the
  // mouse is present, or asks a running reader's mouse for its state.
  void DeviceTimerTick();
  // The mouse was plugged in (the supervisor has started the device timer over).
  void MouseArrived();
  // The reader ended by itself: the mouse was unplugged or stopped answering.
  void MouseLeft();
  // Takes one status report on this thread: pages, firmware version, save, button write-back,
  // upload request. Reports of the reader come through the profile switcher, queued ones together.
  void HandleStatusReport(const kz::device::StatusReport& report);
  bool ReaderRunning() const;
  // A tick of timer 3: stores the usage counters when they changed since they were last stored
  // (an idle mouse costs no write), then shows them.
  void CountersTimerTick();
  bool DeviceTimerActive() const;
  kz::profile::ProfileSession& Session() { return session_; }

  // The events of the sync threads and the time of the last upload request.
  kz::Event& UploadQuitEvent() { return uploadQuit_; }
  kz::Event& UploadRequestEvent() { return uploadRequest_; }
  kz::Event& UserActionEvent() { return userAction_; }
  kz::Event& PollQuitEvent() { return pollQuit_; }
  std::time_t LastUploadTime() const;

 signals:
  // Status reports were taken (after the pages were saved), `reports` of them in one save: lets
  // tests and panels follow.
  void statusReportHandled(int reports);
  // The window asks the program to end (quit buttons, tray menu, closing the window).
  void quitRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // A language installed while the window runs (cdlg_main_language.cpp).
  void changeEvent(QEvent* event) override;
  void PaintBackground(QPainter& painter) override;

 private:
  void CreateButtons();
  void CreatePages();
  void CreatePage(int slot);
  // Brings the window's texts into the language just installed.
  void Retranslate();
  void CreatePanels(const Options& options);
  kz::cloud::AccountHost MakeAccountHost(const Options& options);
  void CreateTray(const Options& options);
  void StartDevice();
  void SelectTab(int slot);
  // The active profile's button highlighted and its pages shown.
  void ShowActiveProfile();
  // Status reports were taken into the pages (and stored, or not).
  void ReportsTaken(bool saved, int reports);
  void ShowPanel();
  void HideEverything();
  void Shutdown();
  void RequestUpload();
  void RefreshPages();
  // The achievement pages' own buttons hide one of them and show the other.
  void SwapPages(int hide, int show);
  // The macro manager on this set (0: none), modal; the pages show the macros' names afterwards.
  void OpenMacroManager(long long setId);
  // Names the cause of a failed save; reports do not repeat a cause told.
  void TellSaveFailed(const kz::store::FailureCause& cause);
  // Saves all pages, then `onSaved`; a save that met another program's lock is run again until
  // it goes through. False unless it was done at once.
  bool SaveThen(std::function<void()> onSaved);
  // The factory reset, then `onWritten` once the mouse has taken the defaults.
  void ResetThen(std::function<void()> onWritten);
  void Notify(const QString& text);
  // Before something drops the pages' edit (a profile change, exit, a login): asks whether to
  // save it and runs `goOn` after the save or at once when it is discarded; nothing when the user
  // cancels. Without an edit `goOn` runs at once.
  void KeepEditsThen(const std::function<void()>& goOn);
  // The active profile's button, Apply and Save show whether the pages hold an edit.
  void ShowUnsaved();
  // User input anywhere in the program may have edited a page: the marks are looked at again.
  bool eventFilter(QObject* watched, QEvent* event) override;

  kz::app::Services& services_;
  kz::profile::ProfileSession& session_;
  kz::profile::ProfileSwitcher& switcher_;
  const std::string commandLine_;
  // Results of the writer thread may come back after the window is gone; they check this first.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool unsavedCheckQueued_ = false;
  // The cause of failed saves the user was last told of (kNone once a save went through).
  kz::store::FailureCause toldCause_;
  kz::store::RetryLater storeRetry_;
  std::array<kit::SkinButton*, kButtonCount> buttons_{};
  std::array<PageFactory, kSlotCount> pageFactories_;
  std::array<QPointer<kit::CDlgBase>, kSlotCount> pages_{};
  QPointer<kit::CDlgBase> loginPanel_;
  QPointer<kit::CDlgBase> loggedInPanel_;
  int currentPage_ = -1;

  QTimer* deviceTimer_ = nullptr;
  QTimer* firstPageTimer_ = nullptr;
  QTimer* countersTimer_ = nullptr;
  bool firstDeviceTick_ = true;
  std::unique_ptr<kz::device::DeviceSupervisor> device_;
  QSocketNotifier* arrivalNotifier_ = nullptr;

  TrayPresence* tray_ = nullptr;
  TrayMenu* trayMenu_ = nullptr;
  QString lastNotification_;

  kz::Event uploadQuit_{kz::Event::Reset::Manual};
  kz::Event uploadRequest_{kz::Event::Reset::Manual};
  kz::Event userAction_{kz::Event::Reset::Auto};
  kz::Event pollQuit_{kz::Event::Reset::Manual};
  // After the events they wait on; both end in Shutdown.
  std::unique_ptr<kz::cloud::SyncEngine> sync_;
  std::unique_ptr<kz::cloud::Account> account_;
  bool shutDown_ = false;
};

}  // namespace kzgui

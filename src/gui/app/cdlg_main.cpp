#include "gui/app/cdlg_main.h"
#include "gui/kit/tr.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include "app/services.h"
#include "base/log.h"
#include "base/notify.h"
#include "cloud/account.h"
#include "device/device_supervisor.h"
#include "device/status_report.h"
#include "gui/app/app_icon.h"
#include "gui/app/main_window_layout.h"
#include "gui/app/tray_menu.h"
#include "gui/app/tray_presence.h"
#include "gui/buttons/cdlg_button.h"
#include "gui/cloud/cdlg_logined.h"
#include "gui/cloud/cdlg_unlogin.h"
#include "gui/honor/cdlg_achi.h"
#include "gui/honor/cdlg_achi2.h"
#include "gui/kit/cdlg_tip.h"
#include "gui/kit/skin_button.h"
#include "gui/macro/cdlg_marco_manager.h"
#include "macro/macro_sets.h"
#include "gui/kit/theme.h"
#include "gui/settings/cdlg_light.h"
#include "gui/update/cdlg_support.h"
#include "gui/settings/cdlg_msetting.h"
#include "profile/profile_session.h"
#include "profile/profile_switcher.h"
#include "store/failure_cause.h"

namespace kzgui {
namespace {

constexpr const char* kSaveAllWork = "save all pages";

}  // namespace

using kit::SkinButton;
using layout::kButtons;
using layout::kPageArea;
using layout::kPanelArea;

CDlgMain::CDlgMain(Options options, QWidget* parent)
    : kit::CDlgBase(parent, Qt::Window | Qt::FramelessWindowHint),
      services_(*options.services),
      session_(options.services->Profiles()),
      switcher_(options.services->Switcher()),
      commandLine_(options.services->values.commandLine),
      storeRetry_(options.services->dispatcher),
      pageFactories_(options.pages) {
  setWindowTitle("KZ Mouse");
  setWindowIcon(AppIcon());
  setFixedSize(1024, 768);
  setDragMovesWindow(true);
  CreateButtons();
  CreatePages();
  CreatePanels(options);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  services_.session.SetLastUploadTime(services_.clock.now());
  // The mouse is written on a switch, not at start: its status reports bring the pages to it.
  session_.SelectProfile(session_.ActiveProfile());
  ShowActiveProfile();

  deviceTimer_ = new QTimer(this);
  deviceTimer_->setSingleShot(true);
  connect(deviceTimer_, &QTimer::timeout, this, &CDlgMain::DeviceTimerTick);
  StartDevice();  // its first tick is due in kDeviceTimerMs

  SelectTab(0);  // the page area is never blank; the timer then finds the page shown
  firstPageTimer_ = new QTimer(this);
  firstPageTimer_->setSingleShot(true);
  connect(firstPageTimer_, &QTimer::timeout, this, [this] {
    ShowPanel();
    if (currentPage_ != 0) SelectTab(0);
  });
  firstPageTimer_->start(500);

  countersTimer_ = new QTimer(this);
  connect(countersTimer_, &QTimer::timeout, this, &CDlgMain::CountersTimerTick);
  countersTimer_->start(kCountersTimerMs);

  CreateTray(options);
  sync_->Start();
  qApp->installEventFilter(this);
}

CDlgMain::~CDlgMain() { Shutdown(); }

void CDlgMain::CreateButtons() {
  for (int i = 0; i < kButtonCount; ++i) {
    auto* button = new SkinButton(Tr(kButtons[i].caption), kButtons[i].look, this);
    button->setObjectName(QString("button%1").arg(kFirstButton + i));
    button->setGeometry(kButtons[i].rect);
    const int id = kFirstButton + i;
    connect(button, &SkinButton::clicked, this, [this, id] { RunCommand(id); });
    buttons_[static_cast<size_t>(i)] = button;
  }
}

void CDlgMain::CreatePages() {
  for (int slot = 0; slot < kSlotCount; ++slot) CreatePage(slot);
}

void CDlgMain::CreatePage(int slot) {
  const auto& make = pageFactories_[static_cast<size_t>(slot)];
  if (!make) return;
  kit::CDlgBase* page = make(this, services_);
  if (auto* buttons = qobject_cast<CDlgButton*>(page))
    connect(buttons, &CDlgButton::openMacroManager, this, &CDlgMain::OpenMacroManager);
  if (auto* honors = qobject_cast<CDlgAchi2*>(page))
    connect(honors, &CDlgAchi2::showStatisticsPage, this, [this] { SwapPages(kHonorSlot, kStatisticsSlot); });
  if (auto* statistics = qobject_cast<CDlgAchi*>(page))
    connect(statistics, &CDlgAchi::showHonorPage, this, [this] { SwapPages(kStatisticsSlot, kHonorSlot); });
  page->setObjectName(QString("page%1").arg(slot));
  page->hide();
  page->setGeometry(kPageArea);
  pages_[static_cast<size_t>(slot)] = page;
}

kz::cloud::AccountHost CDlgMain::MakeAccountHost(const Options& options) {
  kz::cloud::AccountHost host;
  host.message = [this](const std::string& text) { services_.Messages().Show(text); };
  host.windowVisible = [this] { return isVisible() && !isMinimized(); };
  host.showLoginPage = [this] {
    loggedInPanel_->hide();
    loginPanel_->show();
  };
  host.showLoggedInPage = [this](const std::string& user, long long score, long long level) {
    static_cast<CDlgLogined*>(loggedInPanel_.data())->SetUser(user, score, level);
    loginPanel_->hide();
    loggedInPanel_->show();
  };
  host.downloadHeld = [this] {
    // Told outside the sync engine's hand-over, so no thread waits while the tip is open.
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(0, this, [this, alive] {
      if (alive.expired()) return;
      // An open question keeps its own text; the tray tells it then.
      const QString text = QStringLiteral("账户中有更新的数据，保存或放弃更改后同步");
      if (kit::CDlgTIp::Current()) Notify(text);
      else MessageTip(text);
    });
  };
  host.pagesReloaded = [this](int profile) {
    for (int id = kFirstProfile; id <= kLastProfile; ++id)
      Button(id)->setHighlighted(id == kFirstProfile - 1 + profile);
    RefreshPages();
  };
  host.busy = [this](bool busy) {
    if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
    if (auto* panel = qobject_cast<CDlgUnlogin*>(loginPanel_.data())) panel->ShowWaiting(account_->LoginWaiting());
  };
  auto open = options.openUrl ? options.openUrl : [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  host.openAddress = [this, open](const std::string& address) {
    const QString shown = QString::fromStdString(address);
    if (open(QUrl(shown))) return true;
    // Told once the account's call is over: the tip waits for the user.
    QTimer::singleShot(0, this, [this, shown] {
      kit::CDlgTIp::ShowAddress(this, Tr("无法打开浏览器，请复制地址：") + shown, shown);
    });
    return false;
  };
  return host;
}

void CDlgMain::CreatePanels(const Options& options) {
  sync_ = std::make_unique<kz::cloud::SyncEngine>(
      services_, kz::cloud::SyncEvents{uploadQuit_, uploadRequest_, userAction_, pollQuit_}, MakeAccountHost(options),
      options.sync);
  account_ = std::make_unique<kz::cloud::Account>(*sync_);
  auto* login = new CDlgUnlogin(*account_, this);
  login->SetBeforeLogin([this](const std::function<void()>& go) { KeepEditsThen(go); });
  loginPanel_ = login;
  loggedInPanel_ = new CDlgLogined(*account_, this);
  for (kit::CDlgBase* panel : {loginPanel_.data(), loggedInPanel_.data()}) {
    panel->setGeometry(kPanelArea);
    panel->hide();
  }
}

void CDlgMain::CreateTray(const Options& options) {
  trayMenu_ = new TrayMenu([this] { return session_.ActiveProfile(); }, ChosenLanguage(services_.values.dataDir, services_.options.language), this);
  connect(trayMenu_, &TrayMenu::languageChosen, this, [this](Language language) {
    RememberLanguage(services_.values.dataDir, language);  // a choice that cannot be kept still shows now
    InstallLanguage(language);  // the window and its menus follow with Qt's LanguageChange
  });
  connect(trayMenu_, &TrayMenu::openChosen, this, [this] { RunCommand(kTrayOpen); });
  connect(trayMenu_, &TrayMenu::exitChosen, this, [this] { RunCommand(kTrayExit); });
  connect(trayMenu_, &TrayMenu::profileChosen, this, &CDlgMain::SelectProfile);
  // Made whether or not a tray runs yet: at login the tray often starts after the program.
  if (!options.useTray) return;
  tray_ = new TrayPresence(trayMenu_, AppIcon(), QStringLiteral("KZ Mouse"), options.trayBus, this);
  connect(tray_, &TrayPresence::activated, this, &CDlgMain::Restore);
}

void CDlgMain::Notify(const QString& text) {
  lastNotification_ = text;
  if (tray_) tray_->ShowMessage(QStringLiteral("KZ Mouse"), Tr(text));
}

void CDlgMain::StartDevice() {
  device_ = std::make_unique<kz::device::DeviceSupervisor>(services_.Hidm(), services_.dispatcher, services_.Writer(),
                                                           [this](int ms) { deviceTimer_->start(ms); });
  switcher_.SetReportsTaken([this](bool saved, int reports) { ReportsTaken(saved, reports); });
  kz::profile::ProfileSwitcher& switcher = switcher_;
  // Stamped before each read, not when handed over: a switch whose write goes out while a report
  // is being read must not make that report count as the new profile's.
  auto stamp = std::make_shared<unsigned>(0);  // the reader thread's only
  device_->SendReportsTo(
      [&switcher, stamp](const kz::device::StatusReport& report) { switcher.ReportRead(report, *stamp); },
      [&switcher, stamp] { *stamp = switcher.Stamp(); });
  kz::device::DeviceEvents events;
  events.connecting = [this] { session_.ForgetMouseState(); };
  events.arrived = [this] { MouseArrived(); };
  events.left = [this] { MouseLeft(); };
  device_->Subscribe(std::move(events));
  device_->Start();
  if (device_->Fd() >= 0) {
    arrivalNotifier_ = new QSocketNotifier(device_->Fd(), QSocketNotifier::Read, this);
    connect(arrivalNotifier_, &QSocketNotifier::activated, this, [this] { device_->ProcessEvents(); });
  }
}

kit::CDlgBase* CDlgMain::Page(int slot) const {
  return slot >= 0 && slot < kSlotCount ? pages_[static_cast<size_t>(slot)].data() : nullptr;
}

kit::SkinButton* CDlgMain::Button(int id) const {
  int index = id - kFirstButton;
  return index >= 0 && index < kButtonCount ? buttons_[static_cast<size_t>(index)] : nullptr;
}

void CDlgMain::RunCommand(int id) {
  if (id >= kFirstTab && id <= kLastTab) {
    SelectTab(id - kFirstTab);
  } else if (id >= kFirstProfile && id <= kLastProfile) {
    SelectProfile(id - (kFirstProfile - 1));
  } else if (id == kHide) {
    HideToTray();
  } else if (id == kQuit || id == kQuit2 || id == kTrayExit) {
    KeepEditsThen([this] { emit quitRequested(); });
  } else if (id == kFactoryReset) {
    if (kit::CDlgTIp::Ask(this, "确认恢复出厂设置吗？", {{"确定", kit::CDlgTIp::kOk}, {"取消", kit::CDlgTIp::kClosed}}) ==
        kit::CDlgTIp::kOk)
      ResetThen([this] { MessageTip("已恢复出厂设置"); });
  } else if (id == kApply) {
    Apply();
  } else if (id == kSaveAll) {
    SaveThen([this] { MessageTip("已保存"); });
  } else if (id == kTrayOpen) {
    Restore();
  }
}

void CDlgMain::SelectTab(int slot) {
  SkinButton* tab = Button(kFirstTab + slot);
  if (!tab || tab->isHighlighted()) return;
  for (int id = kFirstTab; id <= kLastTab; ++id) Button(id)->setHighlighted(id == kFirstTab + slot);
  for (auto& page : pages_)
    if (page) page->hide();
  if (kit::CDlgBase* page = Page(slot)) page->show();
  currentPage_ = slot;
}

void CDlgMain::SelectProfile(int profile) {
  KeepEditsThen([this, profile] {
    std::weak_ptr<bool> alive = alive_;
    const bool switched = switcher_.Switch(profile, [this, alive](bool ok) {
      if (!alive.expired() && !ok) Notify(QStringLiteral("失败，设备可能未接入电脑!"));
    });
    if (switched) ShowActiveProfile();
  });
}

void CDlgMain::KeepEditsThen(const std::function<void()>& goOn) {
  if (!session_.Unsaved()) {
    goOn();
    return;
  }
  // A tip already open (kReplaced) is no answer either: the edit stays.
  const int answer = kit::CDlgTIp::Ask(this, "保存更改？", {{"保存", kSaveEdits}, {"放弃", kDiscardEdits},
                                                           {"取消", kit::CDlgTIp::kClosed}});
  if (answer == kSaveEdits) SaveThen(goOn);
  else if (answer == kDiscardEdits) goOn();
}

void CDlgMain::ShowUnsaved() {
  unsavedCheckQueued_ = false;
  const bool unsaved = session_.Unsaved();
  for (int id = kFirstProfile; id <= kLastProfile; ++id)
    Button(id)->setChanged(unsaved && id == kFirstProfile - 1 + session_.ActiveProfile());
  Button(kApply)->setChanged(unsaved);
  Button(kSaveAll)->setChanged(unsaved);
}

bool CDlgMain::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (!unsavedCheckQueued_ &&
      (type == QEvent::MouseButtonRelease || type == QEvent::KeyRelease || type == QEvent::Wheel)) {
    // After the page has taken the input.
    unsavedCheckQueued_ = true;
    QTimer::singleShot(0, this, &CDlgMain::ShowUnsaved);
  }
  return kit::CDlgBase::eventFilter(watched, event);
}

void CDlgMain::ShowActiveProfile() {
  const int active = kFirstProfile - 1 + session_.ActiveProfile();
  for (int id = kFirstProfile; id <= kLastProfile; ++id) Button(id)->setHighlighted(id == active);
  RefreshPages();
}

bool CDlgMain::LoadFromStore() {
  session_.LoadAll();
  RefreshPages();
  return true;
}

bool CDlgMain::SaveToStore() { return SaveThen({}); }

bool CDlgMain::SaveThen(std::function<void()> onSaved) {
  using kz::store::RetryLater;
  const RetryLater::Outcome outcome = storeRetry_.Run(
      kSaveAllWork,
      [this] {
        const bool saved = session_.SaveAll();
        RefreshPages();
        return kz::store::OutcomeOf(saved, services_.db);
      },
      [this, onSaved = std::move(onSaved)](bool saved) {
        if (!saved) TellSaveFailed(kz::store::CauseOf(services_.db));
        else if (onSaved) onSaved();
      });
  return outcome == RetryLater::Outcome::kDone;
}

void CDlgMain::RefreshPages() {
  for (auto& page : pages_)
    if (page) page->Refresh();
  ShowUnsaved();
}

void CDlgMain::SwapPages(int hide, int show) {
  if (kit::CDlgBase* page = Page(hide)) page->hide();
  if (kit::CDlgBase* page = Page(show)) page->show();
}

void CDlgMain::CountersTimerTick() {
  if (kz::profile::SlotModel* counters = session_.SlotModelAt(kStatisticsSlot); counters && counters->Changed())
    session_.Save({kStatisticsSlot});  // a failure is logged; the next tick tries again
  if (kit::CDlgBase* page = Page(kStatisticsSlot)) page->Refresh();
}

void CDlgMain::OpenMacroManager(long long setId) {
  kz::macro::MacroSets sets(services_.db, services_.session.UserName());
  CDlgMarcoManager manager(sets, services_.db, services_.clock.steady, setId, this);
  manager.exec();
  // The manager may have renamed or deleted macros the buttons use.
  if (auto* buttons = qobject_cast<CDlgButton*>(Page(1))) buttons->MacrosChanged();
}

void CDlgMain::TellSaveFailed(const kz::store::FailureCause& cause) {
  toldCause_ = cause;
  MessageTip(QString::fromStdString(cause.WithDetail(Tr(cause.Text()).toStdString())));
}

std::time_t CDlgMain::LastUploadTime() const { return services_.session.Snapshot().lastUploadTime; }

void CDlgMain::RequestUpload() {
  userAction_.Set();
  uploadRequest_.Set();
}

void CDlgMain::Apply() {
  // Nothing goes to the mouse that the store does not hold: the two would disagree from now on.
  SaveThen([this] {
    RequestUpload();
    std::vector<int> shown;
    for (int slot = 0; slot < kSlotCount; ++slot)
      if (pages_[static_cast<size_t>(slot)] && !pages_[static_cast<size_t>(slot)]->isHidden()) shown.push_back(slot);
    std::weak_ptr<bool> alive = alive_;
    session_.Write(shown, [this, alive](bool ok) {
      if (alive.expired()) return;
      MessageTip(ok ? "成功！" : "失败，设备可能未接入电脑!");
    });
  });
}

void CDlgMain::ResetToDefaults() { ResetThen({}); }

void CDlgMain::ResetThen(std::function<void()> onWritten) {
  // A refusal of the mouse stops the writes quietly: the pages keep and store their defaults.
  std::weak_ptr<bool> alive = alive_;
  const bool saved = session_.FactoryReset([alive, onWritten = std::move(onWritten)](bool ok) {
    if (!alive.expired() && ok && onWritten) onWritten();
  });
  RefreshPages();
  if (!saved) {
    TellSaveFailed(kz::store::CauseOf(services_.db));
    return;
  }
  RequestUpload();
}

void CDlgMain::ShowPanel() {
  const bool loggedIn = !services_.session.Snapshot().token.empty();
  loggedInPanel_->setVisible(loggedIn);
  loginPanel_->setVisible(!loggedIn);
}

void CDlgMain::HideToTray() {
  if (!tray_ || !tray_->Shown()) {
    showMinimized();  // no tray to come back from: the task bar has to do
    return;
  }
  hide();
}

void CDlgMain::Restore() {
  showNormal();
  raise();
  activateWindow();
  kit::CDlgBase* page = Page(currentPage_);
  // The statistics page stands in for the honor page's tab while it is shown.
  if (currentPage_ == kHonorSlot && Page(kStatisticsSlot) && !Page(kStatisticsSlot)->isHidden())
    page = Page(kStatisticsSlot);
  if (page) page->show();
  ShowPanel();
}

void CDlgMain::DeviceTimerTick() {
  deviceTimer_->stop();
  if (firstDeviceTick_) {
    firstDeviceTick_ = false;
    if (commandLine_.find("/hide") != std::string::npos) HideToTray();
  }
  device_->Tick();
}

// The supervisor has already set the device timer going again.
void CDlgMain::MouseArrived() {
  session_.ForgetMouseState();
  Notify(QStringLiteral("鼠标已连接"));
}

void CDlgMain::MouseLeft() {
  if (!shutDown_) Notify(QStringLiteral("鼠标已断开"));
}

bool CDlgMain::ReaderRunning() const { return device_ && device_->ReaderRunning(); }
bool CDlgMain::DeviceTimerActive() const { return deviceTimer_->isActive(); }

void CDlgMain::HandleStatusReport(const kz::device::StatusReport& report) {
  if (shutDown_) return;
  ReportsTaken(switcher_.TakeReport(report), 1);
}

void CDlgMain::ReportsTaken(bool saved, int reports) {
  using Kind = kz::store::FailureCause::Kind;
  kz::store::FailureCause cause;
  if (!saved) cause = kz::store::CauseOf(services_.db);
  if (cause.kind == Kind::kLocked) {
    // A store another program holds locked is saved once it lets go; the lock is told when it
    // outlasts a report, as the save of an earlier one is still waiting for it.
    const bool lasting = storeRetry_.Waiting(kSaveAllWork);
    if (SaveToStore() || !lasting) cause = {};
  }
  RefreshPages();
  // Reports come every second while the store fails; the user hears of a cause once, when it
  // starts, and again only once it has changed.
  if (cause.kind != Kind::kNone && cause != toldCause_) {
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(0, this, [this, alive, cause] {
      if (!alive.expired()) TellSaveFailed(cause);
    });
  }
  toldCause_ = cause;
  services_.session.SetLastUploadTime(services_.clock.now());
  uploadRequest_.Set();
  update();
  emit statusReportHandled(reports);
}

void CDlgMain::closeEvent(QCloseEvent* event) {
  if (!session_.Unsaved()) {
    event->accept();
    emit quitRequested();
    return;
  }
  // The window stays until the program ends, and for good when the user cancels.
  event->ignore();
  KeepEditsThen([this] { emit quitRequested(); });
}

void CDlgMain::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  if (tray_) tray_->Withdraw();
  if (device_) device_->Stop();
  switcher_.SetReportsTaken({});  // reports still queued are let go with the window
  // Closing may wait a moment: a save still waiting for another program's lock gets a last try
  // with a second to get it, and so do the rows written at exit after the window.
  services_.db.SetBusyTimeout(kClosingBusyTimeoutMs);
  storeRetry_.TryWaitingNow();
  // The last upload is requested, the threads told to end, and given their second.
  if (sync_) sync_->Shutdown();
  // A request cut short by the shutdown never answers: its wait cursor goes with it.
  if (account_ && account_->Busy()) QApplication::restoreOverrideCursor();
  if (auto* panel = qobject_cast<CDlgUnlogin*>(loginPanel_.data())) panel->ShowWaiting(false);
}

}  // namespace kzgui

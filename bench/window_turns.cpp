// How long the window thread is away from its event loop while status reports arrive every 20 ms
// and the button write-back carries a macro on every button (seconds of writes): the figure that
// says whether the window freezes. `--direct` writes on the window thread instead of the writer
// thread, for comparison.
//
// Then the window under the things that used to hold it up, each printed as
// "scenario <name>: longest stall <N> ms" (the longest gap between two turns of a 1 ms timer):
//   slow-pointer-settings  the desktop's pointer settings take 200 ms a call; profiles switched and saved
//   status-flood           1,000 status reports in one second, handed over as the reader does
//   profile-switches       20 profile switches in a row
//   locked-store           another process holds the database's write lock for 2 s while the
//                          window saves and takes reports (the save must land once it lets go)
//   slow-service           a login and a download against a service that answers after 2 s
//
//   build/window_turns [--direct] [--reports N]
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/services.h"
#include "app/startup.h"
#include "base/log.h"
#include "device/device_writer.h"
#include "device/sim_mouse.h"
#include "device/status_report.h"
#include "gui/app/cdlg_main.h"
#include "gui/app/qt_dispatcher.h"
#include "cloud/account.h"
#include "macro/macro_event.h"
#include "settings/applied_pointer_settings.h"
#include "store/database.h"

extern char** environ;

namespace {

// The desktop's pointer settings, as slow as the bench makes them.
class SlowPointerSettings : public kz::settings::PointerSettings {
 public:
  std::atomic<int> delayMs{0};
  int DoubleClickTime() override { return Wait(), inner_.DoubleClickTime(); }
  int WheelScrollLines() override { return Wait(), inner_.WheelScrollLines(); }
  int MouseSpeed() override { return Wait(), inner_.MouseSpeed(); }
  bool SetDoubleClickTime(int v) override { return Wait(), inner_.SetDoubleClickTime(v); }
  bool SetWheelScrollLines(int v) override { return Wait(), inner_.SetWheelScrollLines(v); }
  bool SetMouseSpeed(int v) override { return Wait(), inner_.SetMouseSpeed(v); }

 private:
  void Wait() const { std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load())); }
  kz::settings::InMemoryPointerSettings inner_;
};

// The window thread's longest time away from its event loop: the longest gap between two turns
// of a 1 ms timer.
class StallWatch {
 public:
  StallWatch() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
    clock_.start();
  }
  void Start() {
    longest_ = 0;
    last_ = clock_.nsecsElapsed();
    timer_.start();
  }
  long long StopMs() {
    timer_.stop();
    return static_cast<long long>(longest_ / 1000000);
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

// Runs the event loop until `done` holds or `limitMs` has passed; true when `done` holds.
bool RunUntil(const std::function<bool()>& done, int limitMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < limitMs) {
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return done();
}

void RunFor(int ms) {
  RunUntil([] { return false; }, ms);
}

void PrintScenario(const char* name, long long ms, const std::string& note = "") {
  std::printf("scenario %s: longest stall %lld ms%s\n", name, ms, note.empty() ? "" : ("  (" + note + ")").c_str());
  std::fflush(stdout);
}

// A service whose every answer takes 2 s: a local server on a free loopback port.
class SlowService {
 public:
  SlowService() {
    server_.Post(".*", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::seconds(2));
      res.set_content("{\"code\":\"1\",\"msg\":\"slow\"}", "application/json");
    });
    server_.Get(".*", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::seconds(2));
      res.set_content("{}", "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~SlowService() {
    server_.stop();
    thread_.join();
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// Another process holds the database's write lock for `seconds`.
pid_t HoldWriteLock(const std::string& database, int seconds) {
  const std::string script = "printf 'BEGIN IMMEDIATE;\\n.shell sleep " + std::to_string(seconds) +
                             "\\nCOMMIT;\\n' | sqlite3 '" + database + "'";
  const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
  return pid;
}

long long StoredPointerStep(const std::string& database, int profile) {
  kz::store::Database look;
  if (!look.Open(database, kz::store::Database::Mode::kAsIs)) return -1;
  kz::store::Recordset rs(look);
  long long step = -1;
  if (rs.Open("select mouse_point_speed from main2 where profile_id=? order by ID desc", {static_cast<long long>(profile)}) &&
      !rs.IsEOF())
    rs.GetFieldValue("mouse_point_speed", step);
  return step;
}

}  // namespace

int main(int argc, char** argv) {
  bool direct = false;
  int reportCount = 50;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--direct") == 0) direct = true;
    if (std::strcmp(argv[i], "--reports") == 0 && i + 1 < argc) reportCount = std::atoi(argv[++i]);
  }
  char folder[] = "/tmp/kz-window-turns-XXXXXX";
  if (!::mkdtemp(folder)) return 1;
  const std::string dir = std::string(folder) + "/";
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  kz::log::SetPath(dir + "kz_log.txt");
  QApplication app(argc, argv);

  SlowService service;
  auto slowPointer = std::make_shared<SlowPointerSettings>();
  auto pointer = std::make_shared<kz::settings::AppliedPointerSettings>(
      slowPointer, kz::settings::AppliedPointerSettings::Apply::kInBackground);
  auto mouse = std::make_shared<kz::device::SimulatedMouse>();
  kzgui::QtDispatcher dispatcher;
  kz::app::ServiceParts parts;
  parts.values.dataDir = dir;
  parts.values.programDir = dir;
  parts.dispatcher = &dispatcher;
  parts.hidm = std::make_shared<kz::device::HidmState>(mouse);
  parts.pointer = pointer;
  if (direct) parts.writer = std::make_unique<kz::device::DirectWriter>(kz::device::ChannelLink(*parts.hidm));
  kz::app::Services services(std::move(parts));
  if (kz::app::OpenStoreAndUser(services, kz::app::kWindowBusyTimeoutMs) != kz::app::StoreResult::kOk) return 1;
  for (int number = 3; number <= 11; ++number) {
    std::vector<kz::macro::MacroEvent> events;
    for (int i = 0; i < 60; ++i) events.push_back({0x41 + number, i % 2 == 0, 12});
    const std::string guid = "{MACRO-" + std::to_string(number) + "}";
    services.db.Execute("insert into macro_set_detail2(user_name, mset_guid, macro_guid, macro_name, macro_value) "
                        "values('CommonUser', '{SET}', ?, 'm', ?)",
                        {guid, kz::macro::FormatMacroValue(events)});
    services.Profiles().Buttons().AssignMacro(number, guid);
  }
  services.Profiles().SaveAll();

  kzgui::CDlgMain::Options options;
  options.services = &services;
  options.pages = kzgui::CDlgMain::DefaultPages();
  options.useTray = false;
  options.sync.apiBase = service.Base();
  kzgui::CDlgMain window(std::move(options));
  window.show();
  // Only the reports of this run reach the window: the device timer would start a reader of its own.
  for (QTimer* timer : window.findChildren<QTimer*>())
    if (timer->isSingleShot() && timer->interval() == kzgui::CDlgMain::kDeviceTimerMs) timer->stop();

  std::vector<unsigned char> bytes = mouse->StatusReport();
  const kz::device::StatusReport report = *kz::device::StatusReport::Decode(bytes.data(), static_cast<int>(bytes.size()));
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0;
  std::vector<qint64> gaps;
  QTimer turns;
  turns.setTimerType(Qt::PreciseTimer);
  turns.setInterval(1);
  QObject::connect(&turns, &QTimer::timeout, [&] {
    gaps.push_back(clock.elapsed() - last);
    last = clock.elapsed();
  });
  int delivered = 0;
  QTimer reports;
  reports.setInterval(20);
  QObject::connect(&reports, &QTimer::timeout, [&] {
    if (delivered < reportCount) {
      ++delivered;
      window.HandleStatusReport(report);
      return;
    }
    auto* writer = dynamic_cast<kz::device::DeviceWriter*>(&services.Writer());
    if (writer && !writer->Idle()) return;
    app.quit();
  });
  mouse->ClearTrace();
  // Measured once the window has been shown and painted the first time.
  QTimer::singleShot(300, [&] {
    last = clock.elapsed();
    turns.start();
    reports.start();
  });
  app.exec();

  std::sort(gaps.begin(), gaps.end());
  auto trace = mouse->Trace();
  long maps = std::count_if(trace.begin(), trace.end(), [](const std::string& l) { return l.rfind("03 11 ", 0) == 0; });
  std::printf("%s writer, %d status reports, macros on buttons 3-11\n", direct ? "window-thread" : "background",
              reportCount);
  std::printf("  event-loop turns: %zu, longest gap %lld ms, 99th percentile %lld ms, median %lld ms\n", gaps.size(),
              gaps.empty() ? 0LL : static_cast<long long>(gaps.back()),
              gaps.empty() ? 0LL : static_cast<long long>(gaps[gaps.size() * 99 / 100]),
              gaps.empty() ? 0LL : static_cast<long long>(gaps[gaps.size() / 2]));
  std::printf("  commands sent: %zu, button map sent %ld times, total %lld ms\n", trace.size(), maps,
              static_cast<long long>(clock.elapsed()));

  // Tips the scenarios bring up (a failed login, say) are closed as a user would.
  QTimer tips;
  QObject::connect(&tips, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  tips.start(20);
  StallWatch watch;
  const std::string database = dir + "kzdb.mdb";

  {
    slowPointer->delayMs = 200;
    watch.Start();
    for (int i = 0; i < 10; ++i) {
      QTimer::singleShot(i * 150, [&window, i] { window.SelectProfile(i % 5 + 1); });
      QTimer::singleShot(i * 150 + 75, [&window] { window.SaveToStore(); });
    }
    RunFor(1700);
    PrintScenario("slow-pointer-settings", watch.StopMs());
    slowPointer->delayMs = 0;
    RunUntil([&] { return pointer->Idle(); }, 30000);
  }
  {
    // The reader's way in: reports that pile up while the window is busy are taken together.
    std::atomic<int> handled{0};
    const auto counting = QObject::connect(&window, &kzgui::CDlgMain::statusReportHandled,
                                           [&handled](int reports) { handled += reports; });
    watch.Start();
    std::thread reader([&] {
      for (int i = 0; i < 1000; ++i) {
        services.Switcher().ReportRead(report);
        std::this_thread::sleep_for(std::chrono::microseconds(1000));
      }
    });
    RunUntil([&] { return handled.load() == 1000; }, 60000);
    reader.join();
    QObject::disconnect(counting);
    PrintScenario("status-flood", watch.StopMs(), std::to_string(handled.load()) + " reports handled");
  }
  {
    int switched = 0;
    watch.Start();
    for (int i = 0; i < 20; ++i)
      services.dispatcher.Post([&window, &switched, i] {
        window.SelectProfile(i % 5 + 1);
        ++switched;
      });
    RunUntil([&] { return switched == 20; }, 30000);
    RunFor(50);
    PrintScenario("profile-switches", watch.StopMs());
  }
  {
    window.SelectProfile(2);
    kz::store::Database probe;
    probe.Open(database);
    probe.SetBusyTimeout(0);
    const pid_t holder = HoldWriteLock(database, 2);
    const bool held = RunUntil(
        [&] {
          if (probe.Execute("BEGIN IMMEDIATE")) {
            probe.Execute("ROLLBACK");
            return false;
          }
          return probe.LastFailureBusy();
        },
        5000);
    probe.Close();
    const int step = services.Profiles().MouseSettings().Settings().pointerSpeed == 3 ? 4 : 3;
    watch.Start();
    services.Profiles().MouseSettings().SetPointerSpeed(step);
    window.SaveToStore();
    QTimer reports;
    QObject::connect(&reports, &QTimer::timeout, [&] { window.HandleStatusReport(report); });
    reports.start(20);
    int status = 0;
    RunUntil([&] { return ::waitpid(holder, &status, WNOHANG) == holder; }, 10000);
    RunFor(500);  // the next try after the lock is gone
    reports.stop();
    const long long stall = watch.StopMs();
    PrintScenario("locked-store", stall,
                  std::string(held ? "lock held" : "lock NOT taken") + ", save landed after the lock: " +
                      (StoredPointerStep(database, 2) == step ? "yes" : "no"));
  }
  {
    bool loginOver = false;
    std::atomic<bool> downloadOver{false};
    watch.Start();
    const auto started = window.Account().Login("benchuser", "bench-password1", [&](bool) { loginOver = true; });
    window.Sync().RunWorker([&](kz::cloud::Transfer& transfer) {
      window.Sync().DownloadStep("benchuser", "not-the-sessions-token", transfer);
      downloadOver = true;
    });
    RunUntil([&] { return (loginOver || started != kz::cloud::Account::LoginStart::kStarted) && downloadOver.load(); },
             20000);
    PrintScenario("slow-service", watch.StopMs(),
                  std::string(started == kz::cloud::Account::LoginStart::kStarted ? "login sent" : "login NOT sent") +
                      ", login answered: " + (loginOver ? "yes" : "no") +
                      ", download answered: " + (downloadOver ? "yes" : "no"));
  }
  tips.stop();

  std::string cleanup = "rm -rf '" + dir + "'";
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}

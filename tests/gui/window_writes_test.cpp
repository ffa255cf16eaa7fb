// The window while the mouse is busy: status reports keep coming with macros on every button,
// and the store can be locked by another program. The window thread must keep turning, and the
// user must hear the truth.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest/QTest>

#include <sys/stat.h>

#include <algorithm>

#include "gui/macro/cdlg_macro_set.h"
#include "gui/window_fixture.h"
#include "macro/macro_event.h"
#include "macro/macro_sets.h"

namespace {

using kzgui::kit::CDlgTIp;

class WindowWrites : public kztest::WindowFixture {
 protected:

  // Macros of 60 key events (four blocks each) on buttons 3 to 11: 37 commands, about 2 s of
  // writes.
  void PutMacrosOnEveryButton() {
    for (int number = 3; number <= 11; ++number) {
      std::vector<kz::macro::MacroEvent> events;
      for (int i = 0; i < 60; ++i) events.push_back({0x41 + number, i % 2 == 0, 12});
      const std::string guid = "{MACRO-" + std::to_string(number) + "}";
      ASSERT_TRUE(Db().Execute("insert into macro_set_detail2(user_name, mset_guid, macro_guid, macro_name, "
                               "macro_value) values('CommonUser', '{SET}', ?, 'm', ?)",
                               {guid, kz::macro::FormatMacroValue(events)}));
      ASSERT_TRUE(Profiles().Buttons().AssignMacro(number, guid));
    }
    ASSERT_TRUE(Profiles().SaveAll());
  }

  kz::device::StatusReport Report() {
    std::vector<unsigned char> bytes = mouse->StatusReport();
    return *kz::device::StatusReport::Decode(bytes.data(), static_cast<int>(bytes.size()));
  }

  int Count(const std::string& prefix) {
    auto trace = mouse->Trace();
    return static_cast<int>(std::count_if(trace.begin(), trace.end(),
                                          [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
  }
};

TEST_F(WindowWrites, FiftyStatusReportsKeepTheWindowTurningAndSendTheButtonsOnce) {
  PutMacrosOnEveryButton();
  Open();
  StopDeviceTimer();
  mouse->ClearTrace();

  // A tick every millisecond shows how long the window thread was away.
  QElapsedTimer clock;
  clock.start();
  qint64 last = clock.elapsed(), longest = 0;
  QTimer turns;
  turns.setTimerType(Qt::PreciseTimer);
  turns.setInterval(1);
  QObject::connect(&turns, &QTimer::timeout, [&] {
    longest = std::max(longest, clock.elapsed() - last);
    last = clock.elapsed();
  });
  turns.start();
  int delivered = 0;
  QTimer reports;
  reports.setInterval(20);
  QObject::connect(&reports, &QTimer::timeout, [&] {
    if (delivered++ < 50) window->HandleStatusReport(Report());
  });
  reports.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return delivered >= 50; }, 10000));
  reports.stop();
  WaitForMouse();
  turns.stop();

  EXPECT_EQ(Count("03 11 "), 1) << "the button map once, not once per report";
  // The map, then per button in page order its four blocks; buttons 5 and 6 are firmware 06, 05.
  std::vector<std::string> order;
  for (const std::string& line : mouse->Trace()) order.push_back(line.substr(0, 8));
  std::vector<std::string> expected{"03 11 00"};
  for (const char* firmware : {"03", "04", "06", "05", "07", "08", "09", "0A", "0B"})
    for (const char* block : {"14", "15", "16", "17"}) expected.push_back(std::string("03 ") + block + " " + firmware);
  EXPECT_EQ(order, expected) << "37 commands in the order the mouse takes them";
  // The writes themselves take seconds; the window thread may only ever be away for a moment
  // (the figure that matters is measured by the benchmark; this bound catches a window that waits
  // for the mouse).
  EXPECT_LT(longest, 500) << "longest gap between event-loop turns, ms";
}

// The window never waits for another program's lock: the apply that met it is neither dropped
// nor told as failed; it goes through, once, as soon as the other program lets go.
TEST_F(WindowWrites, ApplyOnALockedStoreGoesThroughOnceTheLockIsGone) {
  Open();
  StopDeviceTimer();
  RunAndWait(2002);
  Settings().model().SetLevelValue(1, 1000);
  kz::store::Database other;
  ASSERT_TRUE(other.Open(xdg.dataDir() + "kzdb.mdb"));
  ASSERT_TRUE(other.Execute("BEGIN EXCLUSIVE"));
  mouse->ClearTrace();

  kztest::TipsAnswered answered;
  std::vector<QString>& tips = answered.texts;
  window->RunCommand(2008);
  EXPECT_TRUE(Db().LastFailureBusy()) << Db().GetLastErrorString();
  // Several tries later the lock is still there: nothing told, nothing sent, no upload asked for.
  QTest::qWait(400);
  EXPECT_TRUE(tips.empty());
  EXPECT_TRUE(mouse->Trace().empty()) << "nothing goes to the mouse that the store does not hold";
  EXPECT_FALSE(window->UploadRequestEvent().IsSet());

  ASSERT_TRUE(other.Execute("ROLLBACK"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tips.empty(); }, 5000));
  WaitForMouse();
  QTest::qWait(100);
  EXPECT_EQ(tips, std::vector<QString>{"成功！"});
  EXPECT_FALSE(mouse->Trace().empty());
  EXPECT_TRUE(window->UploadRequestEvent().IsSet());
  kz::store::Recordset row(Db());
  ASSERT_TRUE(kz::store::OpenProfileRow(row, 1, "CommonUser"));
  int dpi2 = 0;
  row.GetFieldValue("dpi_2", dpi2);
  EXPECT_EQ(dpi2, 1000);
}

// A store that stays unwritable: status reports arrive every second, and the user hears the cause
// once, by name, not at every report; a save the user asks for is told again and never as done.
TEST_F(WindowWrites, AStoreThatStaysUnwritableIsExplainedOnceByItsCause) {
  const std::string path = xdg.dataDir() + "kzdb.mdb";
  const struct {
    const char* name;
    bool readOnly;  // else another program holds the write lock
    std::string told;
  } cases[] = {
      {"read-only file", true, "保存失败：数据库文件只读：" + path},
      {"locked by another program", false, "保存失败：数据库被其他程序锁定"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window.reset();
    Db().Close();
    // SQLite gives the files beside the database the database's mode.
    for (const char* side : {"-wal", "-shm"}) ::chmod((path + side).c_str(), 0600);
    ASSERT_EQ(::chmod(path.c_str(), c.readOnly ? 0400 : 0600), 0);
    kztest::FileModesApply asAUser;
    ASSERT_TRUE(Db().Open(path)) << Db().GetLastErrorString();
    Db().SetBusyTimeout(kz::app::kWindowBusyTimeoutMs);
    kz::store::Database other;
    if (!c.readOnly) {
      ASSERT_TRUE(other.Open(path));
      ASSERT_TRUE(other.Execute("BEGIN IMMEDIATE")) << other.GetLastErrorString();
    }
    Open();
    StopDeviceTimer();

    kztest::TipsAnswered answered;
    std::vector<QString>& tips = answered.texts;
    for (int report = 0; report < 2; ++report) {
      window->HandleStatusReport(Report());
      QCoreApplication::processEvents();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tips.empty(); }, 5000));
    for (int report = 0; report < 4; ++report) {
      window->HandleStatusReport(Report());
      QTest::qWait(20);
    }
    EXPECT_EQ(tips, std::vector<QString>{QString::fromStdString(c.told)});

    if (c.readOnly) {
      // The user's own saves say it again, and nothing claims to be saved.
      tips.clear();
      window->RunCommand(2009);
      window->RunCommand(2008);
      WaitForMouse();
      QTest::qWait(20);
      EXPECT_EQ(tips, std::vector<QString>(2, QString::fromStdString(c.told)));
    } else {
      // Once the other program lets go, the reports are stored and nothing more is told.
      ASSERT_TRUE(other.Execute("ROLLBACK"));
      tips.clear();
      window->HandleStatusReport(Report());
      QTest::qWait(20);
      EXPECT_TRUE(tips.empty());
    }
  }
  window.reset();
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
}

}  // namespace

namespace {

// Everything at once, as a user who records a macro while the mouse reports and an apply is being
// sent: the reader, the writer and the window thread all busy. Run under ThreadSanitizer this is
// where a missing hand-off would show.
TEST_F(WindowWrites, RecordingWhileReportsComeAndAnApplyIsSentKeepsEachThreadToItsOwn) {
  PutMacrosOnEveryButton();
  kz::macro::MacroSets sets(Db(), "CommonUser");
  ASSERT_EQ(sets.CreateSet("busy"), kz::macro::NameResult::kAdded);
  long long macroId = 0;
  ASSERT_EQ(sets.CreateMacro("keys", &macroId), kz::macro::NameResult::kAdded);
  Open();
  kzgui::CDlgMacroSet recorder(Db(), [] { return std::chrono::steady_clock::now(); });
  recorder.LoadMacro(macroId, sets.CurrentSetId(), sets.CurrentSetGuid());
  recorder.show();
  recorder.setFocus();
  recorder.StartRecording();
  ASSERT_TRUE(recorder.Recording());

  window->DeviceTimerTick();  // the reader starts and the mouse reports
  QTimer answer;
  answer.setInterval(5);
  QObject::connect(&answer, &QTimer::timeout, [] {
    if (CDlgTIp::Current()) CDlgTIp::CloseOpen();
  });
  answer.start();
  window->RunCommand(2003);
  window->RunCommand(2008);  // the button page's 37 commands go out
  for (int i = 0; i < 10; ++i) {
    // A tip is modal: keys typed while it is up never reach the page, as for the user.
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 5000));
    recorder.activateWindow();  // the user comes back to the page the tip took the focus from
    recorder.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.hasFocus(); }, 5000));
    QTest::sendKeyEvent(QTest::KeyAction::Press, &recorder, Qt::Key_A, 'a', Qt::NoModifier);
    QTest::sendKeyEvent(QTest::KeyAction::Release, &recorder, Qt::Key_A, 'a', Qt::NoModifier);
    window->DeviceTimerTick();  // another "03F9" through the writer
    QTest::qWait(20);
  }
  WaitForMouse();
  recorder.StopRecording();
  EXPECT_EQ(kz::macro::KeyEventCount(recorder.Macro().Events()), 20);
  EXPECT_TRUE(window->ReaderRunning());
}

}  // namespace

// kz_update's window: its look, the close buttons before the timer, and the timer's work (copy,
// delete, start the main program) with a failed copy keeping the update for another try.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QProgressBar>
#include <condition_variable>
#include <mutex>
#include <QtTest/QTest>

#include "gui/kit/skin_button.h"
#include "support/test_support.h"
#include "update/update_fixture.h"
#include "update/install.h"
#include "updater/ckz_update_dlg.h"

namespace {

// Fixture with a temporary folder tree and a window whose program start is replaced: each start
// only records the program folder in `started`, so no process is launched.
struct UpdaterWindowTest : ::testing::Test {
  kztest::TempDir dir;
  std::vector<std::string> started;
  std::unique_ptr<kzgui::Ckz_updateDlg> window;

  // The program folder keeps its trailing slash, so `started` must hold "prog/" with the slash as
  // well.
  void Make() {
    kzgui::Ckz_updateDlg::Options options;
    options.sourceDir = dir / "data/Update";
    options.programDir = dir / "prog/";
    options.startMainProgram = [this](const std::string& programDir) { started.push_back(programDir); };
    window = std::make_unique<kzgui::Ckz_updateDlg>(options);
    window->show();
  }
};

}  // namespace

TEST_F(UpdaterWindowTest, LooksAsTheUpdaterShould) {
  Make();
  EXPECT_EQ(window->size(), QSize(500, 318));
  EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(window->TextField()->geometry(), QRect(38, 79, 422, 161));
  EXPECT_EQ(window->TextField()->toPlainText(), "正在更新KzMouse...");
  EXPECT_TRUE(window->TextField()->isReadOnly());
  EXPECT_EQ(window->Button(7800)->geometry(), QRect(196, 257, 106, 40));
  EXPECT_EQ(window->Button(7801)->geometry(), QRect(457, 9, 28, 30));
  EXPECT_TRUE(window->TimerActive());
}

TEST_F(UpdaterWindowTest, ClosingBeforeTheTimerInstallsNothing) {
  // Each button gets a fresh update file and a fresh window; assigning `window` again destroys the
  // one from the previous round.
  for (int id : {7800, 7801}) {
    kztest::Put(dir / "data/Update/kzMouse", "new");
    Make();
    QTest::mouseClick(window->Button(id), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible()) << id;
    // Waiting the timer's period plus 200 ms means a timer left running would have installed by
    // now; the empty `started` shows that closing stopped it.
    QTest::qWait(kzgui::Ckz_updateDlg::kTimerMs + 200);  // the timer would have fired by now
    EXPECT_TRUE(started.empty()) << id;
    EXPECT_FALSE(kztest::Exists(dir / "prog/kzMouse")) << id;
    EXPECT_EQ(kztest::ReadAll(dir / "data/Update/kzMouse"), "new") << id;
  }
}

TEST_F(UpdaterWindowTest, TheTimerCopiesDeletesAndStartsTheProgram) {
  kztest::Put(dir / "data/Update/kzMouse", "new");
  kztest::Put(dir / "data/Update/lib/a.so", "a");
  kztest::Put(dir / "prog/kzMouse", "old");
  Make();
  // Nothing calls RunUpdate here, so the window's own timer has to start the copy.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !started.empty(); }, 5000));
  EXPECT_EQ(started, std::vector<std::string>{dir / "prog/"});
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(kztest::ReadAll(dir / "prog/kzMouse"), "new");
  EXPECT_EQ(kztest::ReadAll(dir / "prog/lib/a.so"), "a");
  // A successful copy removes the whole update folder, not just the copied files.
  EXPECT_FALSE(kztest::Exists(dir / "data/Update"));
}

TEST_F(UpdaterWindowTest, AFailedCopyKeepsTheUpdateAndStillStartsTheProgram) {
  kztest::Put(dir / "data/Update/kzMouse", "new");
  kztest::Put(dir / "data/Update/lib/a.so", "a");
  // A plain file where the folder `lib` belongs makes copying lib/a.so fail, while kzMouse is
  // still replaced and the update copy of a.so stays in place.
  kztest::Put(dir / "prog/lib", "a file where the folder goes");
  Make();
  window->RunUpdate();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !started.empty(); }, 5000));
  EXPECT_EQ(started.size(), 1u);
  EXPECT_EQ(kztest::ReadAll(dir / "prog/kzMouse"), "new");
  EXPECT_EQ(kztest::ReadAll(dir / "data/Update/lib/a.so"), "a");

  // Without an update the program is started all the same.
  started.clear();
  // Removing all of `data` leaves no update folder, and the second window still starts the
  // program.
  kz::update::DeleteFolder(dir / "data");
  Make();
  window->RunUpdate();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !started.empty(); }, 5000));
  EXPECT_EQ(started.size(), 1u);
}

// The copy runs off the window's thread: while it is held the window goes on handling events,
// shows how far the copy got and cannot be closed; the program starts only once it is done.
TEST_F(UpdaterWindowTest, TheWindowStaysLiveWhileTheCopyRuns) {
  // Four source files, so the progress bar's maximum is expected to be 4.
  for (int i = 0; i < 4; ++i) kztest::Put(dir / ("data/Update/f" + std::to_string(i)), "x");
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false;
  int reported = 0;
  kzgui::Ckz_updateDlg::Options options;
  options.sourceDir = dir / "data/Update";
  options.programDir = dir / "prog/";
  options.startMainProgram = [this](const std::string& programDir) { started.push_back(programDir); };
  // The install reports two files done, signals the test, then blocks until `release` is set; it
  // returns false.
  options.install = [&](const std::string&, const std::string&, const std::function<void(int)>& progress) {
    progress(1);
    progress(2);
    std::unique_lock lock(mutex);
    reported = 2;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
    return false;
  };
  window = std::make_unique<kzgui::Ckz_updateDlg>(options);
  window->show();
  window->RunUpdate();
  {
    std::unique_lock lock(mutex);
    // Blocks the test thread, at most ten seconds, until the install has passed its second
    // progress report; the lock is released while waiting.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return reported == 2; }));
  }
  EXPECT_TRUE(window->Copying());
  // qWaitFor keeps the event loop turning so the progress from the copy thread can reach the bar.
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->Progress()->value() == 2; }, 5000));
  EXPECT_EQ(window->Progress()->maximum(), 4);
  EXPECT_TRUE(window->Progress()->isVisible());
  EXPECT_FALSE(window->Button(7800)->isEnabled());
  // Both Escape and close() are tried while copying, and neither may hide the window.
  QTest::keyClick(window.get(), Qt::Key_Escape);
  window->close();
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(started.empty());
  {
    // `release` is set under the mutex so the waiting predicate sees it; the notify after
    // unlocking wakes the copy thread.
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !started.empty(); }, 5000));
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->Copying());
}

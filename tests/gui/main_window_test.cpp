// The main window over a temporary database and the in-process simulated mouse: tabs, apply,
// factory reset, profiles and the status report's way from the reader thread to the pages.
#include <gtest/gtest.h>

#include <algorithm>

#include <QSignalSpy>
#include <QTimer>
#include <QtTest/QTest>

#include "base/log.h"
#include "base/paths.h"
#include "device/hidm.h"
#include "device/sim_mouse.h"
#include "gui/app/cdlg_main.h"
#include "gui/app/main_window_host.h"
#include "gui/app/main_window_layout.h"
#include "gui/kit/cdlg_tip.h"
#include "gui/kit/skin_button.h"
#include "gui/settings/cdlg_light.h"
#include "gui/settings/cdlg_msetting.h"
#include "settings/pointer_settings.h"
#include "store/schema.h"
#include "store/users.h"
#include "support/test_support.h"
#include "gui/window_fixture.h"

namespace {

using kzgui::CDlgMain;
using kzgui::kit::CDlgTIp;

// Adds two helpers to the shared window fixture: one runs a command and answers every tip it
// raises, the other lists the page slots that are currently shown.
struct MainWindowFixture : kztest::WindowFixture {
  // Runs a command that ends in a message tip (at once, or once the mouse has answered); answers
  // it and any that follow with OK and returns the first one's text after the mouse has got
  // everything the command sent. `tips` holds them all.
  QString RunAnsweringTip(int command) {
    // This is declared before RunCommand so that a tip opened inside the command call itself is
    // also caught.
    kztest::TipsAnswered answered;
    window->RunCommand(command);
    // A tip that waits for the mouse's answer arrives later, so this polls for up to five seconds.
    // The failure is non-fatal, so the remaining steps still run and the call returns an empty
    // string.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !answered.texts.empty(); }, 5000)) << "no tip after command " << command;
    // Waiting for the mouse first means a test that reads the trace afterwards sees every write
    // the command sent.
    WaitForMouse();
    // Lets events queued by the last write run, so a tip they open is answered and recorded before
    // the texts are copied.
    QCoreApplication::processEvents();
    tips = answered.texts;
    // With no tip, this returns an empty QString instead of calling front() on an empty vector, so
    // the caller's comparison fails with a readable value.
    return tips.empty() ? QString() : tips.front();
  }
  // Holds the texts of every tip from the latest RunAnsweringTip, in the order shown. Each call
  // replaces it.
  std::vector<QString> tips;

  // Slots are visited in ascending order, and empty slots are skipped, so slots 6 to 9 never
  // appear. isHidden reads the page's own flag, so the result does not depend on whether the
  // window itself is on screen.
  std::vector<int> VisiblePages() const {
    std::vector<int> shown;
    for (int slot = 0; slot < CDlgMain::kSlotCount; ++slot)
      if (window->Page(slot) && !window->Page(slot)->isHidden()) shown.push_back(slot);
    return shown;
  }
};

// Checks the window size, title and frameless flag, three sample buttons, the shared rectangle of
// the six page slots that exist and the login panel.
TEST_F(MainWindowFixture, FrameButtonsAndPanelsSitWhereTheLayoutSays) {
  Open();
  EXPECT_EQ(window->size(), QSize(1024, 768));
  EXPECT_EQ(window->windowTitle(), "KZ Mouse");
  EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(window->Button(2000)->geometry(), QRect(942, 7, 22, 22));
  EXPECT_EQ(window->Button(2008)->geometry(), QRect(46, 391, 100, 33));
  EXPECT_EQ(window->Button(2015)->geometry(), QRect(46, 686, 100, 30));
  for (int slot : {0, 1, 2, 3, 4, 5}) EXPECT_EQ(window->Page(slot)->geometry(), QRect(148, 187, 834, 520)) << slot;
  for (int slot : {6, 7, 8, 9}) EXPECT_EQ(window->Page(slot), nullptr);
  EXPECT_EQ(window->LoginPanel()->geometry(), QRect(675, 54, 318, 81));
  EXPECT_EQ(VisiblePages(), std::vector<int>{0}) << "the first page shows at once, not after a blank moment";
  EXPECT_TRUE(window->Button(2002)->isHighlighted());
  EXPECT_TRUE(window->Button(2011)->isHighlighted()) << "profile 1 of a fresh user";
}

// The frames painted behind the command column and the pages hold what stands on them.
TEST_F(MainWindowFixture, TheFramesHoldTheirButtonsAndPages) {
  // Command buttons 2007 to 2015 must lie inside the command frame, and page 0 must lie inside the
  // page frame.
  Open();
  for (int id = 2007; id <= 2015; ++id)
    EXPECT_TRUE(kzgui::layout::kCommandFrame.contains(window->Button(id)->geometry())) << id;
  EXPECT_TRUE(kzgui::layout::kPageFrame.contains(window->Page(0)->geometry()));
  // The two frames must not overlap, so no command button can sit over the page area.
  EXPECT_FALSE(kzgui::layout::kCommandFrame.intersects(kzgui::layout::kPageFrame));
}

// Shows page 0 and both login panels at once, then hit-tests two points inset 2 px from opposite
// corners of each button 2000 to 2015. childAt must return the button itself, so nothing stacked
// above it covers those points.
TEST_F(MainWindowFixture, NoPanelOrPageCoversAButton) {
  Open();
  window->RunCommand(2002);
  window->LoginPanel()->show();
  window->LoggedInPanel()->show();
  for (int id = 2000; id <= 2015; ++id) {
    QWidget* button = window->Button(id);
    for (QPoint corner : {button->geometry().topLeft() + QPoint(2, 2), button->geometry().bottomRight() - QPoint(2, 2)})
      EXPECT_EQ(window->childAt(corner), button) << id;
  }
}

// Tab ids 2002 to 2006 select slots 0 to 4 by subtracting 2002. For example, tab 2004 shows slot 2
// alone and highlights only itself.
TEST_F(MainWindowFixture, TabsShowExactlyOnePageAndTheHighlightedTabDoesNothing) {
  Open();
  // The half-second timer shows the login panel and leaves the first page shown.
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->LoginPanel()->isVisible(); }, 3000));
  EXPECT_EQ(VisiblePages(), std::vector<int>{0});
  // The order moves both forward and backward and ends on 2002, so page 0 is current when the
  // re-press check below runs.
  for (int tab : {2004, 2003, 2006, 2005, 2002}) {
    QTest::mouseClick(window->Button(tab), Qt::LeftButton);
    EXPECT_EQ(VisiblePages(), std::vector<int>{tab - 2002});
    EXPECT_EQ(window->CurrentPage(), tab - 2002);
    for (int other = 2002; other <= 2006; ++other) EXPECT_EQ(window->Button(other)->isHighlighted(), other == tab);
  }
  // Pressing the highlighted tab again must not re-show anything: hide its page and press.
  window->Page(0)->hide();
  QTest::mouseClick(window->Button(2002), Qt::LeftButton);
  EXPECT_TRUE(window->Page(0)->isHidden());
}

// Apply (2008) is tried three times: on the settings page, with the mouse refusing writes, and on
// slot 3, which writes nothing.
TEST_F(MainWindowFixture, ApplyWritesTheShownPageAndReportsTheOutcome) {
  Open();
  window->RunCommand(2002);
  // Sets level 2 (index 1) to 1000 before Apply, so the stored dpi_2 below can only come from the
  // save that Apply performs.
  Settings().model().SetLevelValue(1, 1000);
  mouse->ClearTrace();
  EXPECT_EQ(RunAnsweringTip(2008), "成功！");
  EXPECT_EQ(mouse->Trace(), (std::vector<std::string>{"03 10 04 01 20 14 80 A4", "03 12 00 00 10 01 01 00 00 00 00"}));
  // Apply saved every page first.
  kz::store::Recordset row(Db());
  ASSERT_TRUE(kz::store::OpenProfileRow(row, 1, "CommonUser"));
  ASSERT_EQ(row.GetRecordCount(), 1);
  // The starting values differ from the expected ones, so a field that GetFieldValue leaves
  // untouched fails the check.
  int dpi2 = 0, light1On = -1;
  row.GetFieldValue("dpi_2", dpi2);
  row.GetFieldValue("light1_on", light1On);
  EXPECT_EQ(dpi2, 1000);
  EXPECT_EQ(light1On, 1);
  EXPECT_TRUE(window->UploadRequestEvent().IsSet());
  EXPECT_TRUE(window->UserActionEvent().IsSet());

  mouse->SetRefuseWrites(true);
  mouse->ClearTrace();
  EXPECT_EQ(RunAnsweringTip(2008), "失败，设备可能未接入电脑!");

  // A page without device settings writes nothing and still succeeds.
  mouse->SetRefuseWrites(false);
  // Command 2005 shows slot 3. The trace is cleared after that, so only Apply's writes could
  // appear in it.
  window->RunCommand(2005);
  mouse->ClearTrace();
  EXPECT_EQ(RunAnsweringTip(2008), "成功！");
  EXPECT_TRUE(mouse->Trace().empty());
}

// Factory reset (2007) is run once with the mouse present and once with it unplugged. Each time,
// non-default values are stored first so the return to defaults can be seen.
TEST_F(MainWindowFixture, FactoryResetStoresAndSendsDefaultsAndStopsQuietlyOnRefusal) {
  Open();
  Settings().model().SetLevelValue(0, 5000);
  Lights().model().ToggleOn();
  window->SaveToStore();
  mouse->ClearTrace();
  // RunAnsweringTip answers the confirmation with OK, so the reset goes ahead and sends the four
  // writes below.
  EXPECT_EQ(RunAnsweringTip(2007), "确认恢复出厂设置吗？");
  EXPECT_EQ(mouse->Trace(), (std::vector<std::string>{"03 10 04 01 20 40 80 A4", "03 12 00 00 10 01 01 00 00 00 00",
                                                     "03 11 00 F1 F2 F3 FE F4 F5 28 F6 F7 F8 F9",
                                                     "03 09 11 00 FF 91 00 FF 91 00 00"}));
  EXPECT_EQ(tips, (std::vector<QString>{"确认恢复出厂设置吗？", "已恢复出厂设置"})) << "told once the mouse has them";
  EXPECT_TRUE(Logged("Start Write Data "));
  EXPECT_TRUE(Logged("Write Data Complete"));
  kz::store::Recordset row(Db());
  ASSERT_TRUE(kz::store::OpenProfileRow(row, 1, "CommonUser"));
  int dpi1 = 0;
  row.GetFieldValue("dpi_1", dpi1);
  // The store is back to 1600 after holding 5000, so the reset rewrote the row and did not just
  // change the screen.
  EXPECT_EQ(dpi1, 1600);

  // Unplugged: the defaults are still shown and stored, the first write fails, nothing else.
  Settings().model().SetLevelValue(0, 5000);
  window->SaveToStore();
  mouse->Unplug();
  ::unlink((xdg.root().path() + "kz_log.txt").c_str());
  QString shownTip = "none";
  // This fires from inside the confirmation's own event loop and records the tip that is open. It
  // fires only once, and "none" stays if no tip was open. Closing the tip this way still lets the
  // reset proceed, as the 1600 values checked afterwards show.
  QTimer::singleShot(0, [&] {
    shownTip = CDlgTIp::Current() ? CDlgTIp::Current()->text() : "none";
    CDlgTIp::CloseOpen();
  });
  window->RunCommand(2007);
  WaitForMouse();
  EXPECT_EQ(shownTip, "确认恢复出厂设置吗？") << "only the confirmation, no failure message";
  EXPECT_EQ(Settings().model().Settings().levels[0].value, 1600);
  EXPECT_TRUE(Logged("Start Write Data "));
  EXPECT_FALSE(Logged("Write Data Complete"));
  ASSERT_TRUE(kz::store::OpenProfileRow(row, 1, "CommonUser"));
  row.GetFieldValue("dpi_1", dpi1);
  EXPECT_EQ(dpi1, 1600);
}

TEST_F(MainWindowFixture, DeclinedFactoryResetChangesNothing) {
  Open();
  // Each entry names a way of declining and a function that applies it to the open tip. The same
  // checks then run for both ways.
  const struct {
    const char* name;
    void (*decline)(CDlgTIp& tip);
  } ways[] = {
      {"its Cancel button", [](CDlgTIp& tip) {
         // A failed ASSERT here returns from this function only. The test then goes on and fails
         // the later checks instead of stopping.
         auto* cancel = tip.findChild<kzgui::kit::SkinButton*>("choice2");
         ASSERT_TRUE(cancel && cancel->isVisibleTo(&tip));
         EXPECT_EQ(cancel->text(), "取消");
         cancel->click();
       }},
      {"Escape or the close button", [](CDlgTIp& tip) { tip.reject(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    // Set again on every pass, so each way starts from 5000 and must leave it untouched.
    Settings().model().SetLevelValue(0, 5000);
    mouse->ClearTrace();
    QString asked;
    // Current() is dereferenced without a check, so the tip must already be open when this
    // zero-delay timer fires inside its loop.
    QTimer::singleShot(0, [&] {
      asked = CDlgTIp::Current()->text();
      way.decline(*CDlgTIp::Current());
    });
    window->RunCommand(2007);
    WaitForMouse();
    EXPECT_EQ(asked, "确认恢复出厂设置吗？");
    EXPECT_EQ(Settings().model().Settings().levels[0].value, 5000);
    EXPECT_TRUE(mouse->Trace().empty());
  }
}

// Save all (2009) raises exactly one tip and stores dpi_1 without any Apply.
TEST_F(MainWindowFixture, SaveAllSaysItIsSaved) {
  Open();
  Settings().model().SetLevelValue(0, 5000);
  EXPECT_EQ(RunAnsweringTip(2009), "已保存");
  EXPECT_EQ(tips.size(), 1u);
  kz::store::Recordset row(Db());
  ASSERT_TRUE(kz::store::OpenProfileRow(row, 1, "CommonUser"));
  int dpi1 = 0;
  row.GetFieldValue("dpi_1", dpi1);
  EXPECT_EQ(dpi1, 5000);
}

TEST_F(MainWindowFixture, ProfilesLoadTheirRowOrShowDefaultsWithoutWriting) {
  Open();
  Settings().model().SetLevelValue(0, 400);
  window->SaveToStore();  // profile 1 row
  Profiles().SetActiveProfile(2);
  Settings().model().SetLevelValue(0, 2400);
  window->SaveToStore();  // profile 2 row
  // Counts every row in main2, so a write for any profile would change the count.
  auto rows = [this] {
    kz::store::Recordset rs(Db());
    rs.Open("select count(*) from main2");
    int n = 0;
    rs.GetFieldValue(0, n);
    return n;
  };
  ASSERT_EQ(rows(), 2);

  // Buttons 2011 to 2015 select profiles 1 to 5. Each one loads that profile's row into the page.
  QTest::mouseClick(window->Button(2011), Qt::LeftButton);
  EXPECT_EQ(Profiles().ActiveProfile(), 1);
  EXPECT_EQ(Settings().model().Settings().levels[0].value, 400);
  QTest::mouseClick(window->Button(2012), Qt::LeftButton);
  EXPECT_EQ(Settings().model().Settings().levels[0].value, 2400);
  for (int id = 2011; id <= 2015; ++id) EXPECT_EQ(window->Button(id)->isHighlighted(), id == 2012);
  QTest::mouseClick(window->Button(2015), Qt::LeftButton);
  EXPECT_EQ(Profiles().ActiveProfile(), 5);
  EXPECT_EQ(Settings().model().Settings().levels[0].value, 1600) << "defaults for a profile without a row";
  EXPECT_EQ(rows(), 2) << "switching writes nothing";
}

TEST_F(MainWindowFixture, StatusReportReachesBothPagesOnTheWindowThreadAndIsSaved) {
  // The simulated state is set before Open, so the first status request already sees these values.
  kz::device::SimMouseState state = mouse->State();
  state.dpi = {0x10, 0x00, 0x40, 0x00};  // levels 1 and 3: 800 and 3200 DPI
  state.dpiCount = 2;
  state.dpiActive = 2;  // the second enabled level: level 3
  state.light1 = {0x12, 0x34, 0x56};    // no preset: a free colour
  state.firmware = 0x12;
  mouse->SetState(state);
  Open();
  // The spy is attached before the tick, so a report handled quickly is not missed.
  QSignalSpy handled(window.get(), &CDlgMain::statusReportHandled);
  window->DeviceTimerTick();  // the mouse is present: the reader starts and asks for the state
  ASSERT_TRUE(handled.wait(5000));
  EXPECT_TRUE(window->ReaderRunning());
  const auto& levels = Settings().model().Settings().levels;
  EXPECT_TRUE(levels[0].enabled && !levels[1].enabled && levels[2].enabled && !levels[3].enabled);
  EXPECT_EQ(levels[0].value, 800);
  EXPECT_EQ(levels[2].value, 3200);
  // activeLevel is zero-based: 2 is level 3.
  EXPECT_EQ(Settings().model().Settings().activeLevel, 2);
  EXPECT_EQ(Lights().model().Light(0).colourType, 0);
  // The firmware byte 0x12 is shown as "1.2".
  EXPECT_EQ(services->session.FirmwareVersion(), "1.2");
  EXPECT_TRUE(window->UploadRequestEvent().IsSet());

  kz::store::Recordset row(Db());
  ASSERT_TRUE(kz::store::OpenProfileRow(row, 1, "CommonUser"));
  ASSERT_EQ(row.GetRecordCount(), 1);
  int dpiActive = -1, dpi3 = 0, rgb = 0;
  row.GetFieldValue("dpi_active", dpiActive);
  row.GetFieldValue("dpi_3", dpi3);
  row.GetFieldValue("light1_rgb", rgb);
  EXPECT_EQ(dpiActive, 2);
  EXPECT_EQ(dpi3, 3200);
  // The first colour byte is the lowest: 0x12 | 0x3400 | 0x560000 gives 0x563412.
  EXPECT_EQ(rgb, 0x12 | 0x34 << 8 | 0x56 << 16);

  // A second tick while the reader runs only asks again.
  handled.clear();
  window->DeviceTimerTick();
  ASSERT_TRUE(handled.wait(5000));
}

TEST_F(MainWindowFixture, UnplugEndsTheReaderAndAnArrivalStartsAFreshOne) {
  Open();
  QSignalSpy handled(window.get(), &CDlgMain::statusReportHandled);
  window->DeviceTimerTick();
  ASSERT_TRUE(handled.wait(5000));
  mouse->Unplug();
  // The reader stops by itself after the unplug. No tick is needed for that.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->ReaderRunning(); }, 5000));
  window->DeviceTimerTick();  // not present: nothing starts
  EXPECT_FALSE(window->ReaderRunning());
  mouse->Plug();  // the arrival restarts the one-second device timer
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->DeviceTimerActive(); }, 3000));
  // wait() waits for a new emission, so this needs a report from the reader started by the
  // restarted timer.
  EXPECT_TRUE(handled.wait(5000));
  EXPECT_TRUE(window->ReaderRunning());
  EXPECT_TRUE(Logged("mouse insert"));
}

// Command 2000 may either hide or minimise the window, and the first check accepts both. The tray
// command must bring back slot 2, which was chosen before, along with the login panel.
TEST_F(MainWindowFixture, HideAndRestore) {
  Open();
  window->RunCommand(2004);
  window->RunCommand(2000);
  EXPECT_FALSE(window->isVisible() && !window->isMinimized());
  window->RunCommand(CDlgMain::kTrayOpen);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isMinimized());
  EXPECT_TRUE(window->Page(2)->isVisible());
  EXPECT_TRUE(window->LoginPanel()->isVisible());
}

TEST_F(MainWindowFixture, AShowRequestOfALaterStartBringsTheHiddenWindowBack) {
  Open();
  window->RunCommand(2002);
  window->hide();  // in the tray
  kzgui::ShowMainWindow(window.get());
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->Page(0)->isVisible());
}

// Each of the three commands must emit quitRequested exactly once, for a total of 3.
TEST_F(MainWindowFixture, QuitCommandsAskTheProgramToEnd) {
  Open();
  QSignalSpy quit(window.get(), &CDlgMain::quitRequested);
  window->RunCommand(2001);
  window->RunCommand(2010);
  window->RunCommand(CDlgMain::kTrayExit);
  EXPECT_EQ(quit.count(), 3);
}

}  // namespace

// An edit on the pages is never dropped without a word: a profile change and every way out ask
// whether to save it first, and the window marks the active profile, Apply and Save while the
// pages hold something the store does not.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTimer>
#include <QtTest/QTest>

#include "gui/window_fixture.h"

namespace {

using kzgui::CDlgMain;

constexpr const char* kSave = "保存";
constexpr const char* kDiscard = "放弃";
constexpr const char* kCancel = "取消";
constexpr const char* kEscape = nullptr;  // the question ended with Escape

class UnsavedEdits : public kztest::WindowFixture {
 protected:
  int HighlightedProfile() {
    for (int id = CDlgMain::kFirstProfile; id <= CDlgMain::kLastProfile; ++id)
      if (window->Button(id)->isHighlighted()) return id - CDlgMain::kFirstProfile + 1;
    return 0;
  }
};

// Profile 2 is stored with level 1 at 800 DPI; profile 1 as the factory made it. Level 2 of
// profile 1 is edited to 1000 and profile 2's button clicked.
TEST_F(UnsavedEdits, AProfileChangeAsksAndSavesDiscardsOrStays) {
  struct Case {
    const char* answer;
    int active;       // profile active and highlighted afterwards
    int storedDpi2;   // profile 1's row
    bool sent;        // profile 2 went to the mouse
  };
  const Case cases[] = {
      {kDiscard, 2, 3200, true},
      {kCancel, 1, 3200, false},
      {kEscape, 1, 3200, false},
      {kSave, 2, 1000, true},  // last: it changes profile 1's row
  };
  ASSERT_TRUE(Profiles().SelectProfile(2));
  Profiles().MouseSettings().SetLevelValue(0, 800);
  ASSERT_TRUE(Profiles().SaveAll());
  ASSERT_TRUE(Profiles().SelectProfile(1));
  ASSERT_TRUE(Profiles().SaveAll());
  Open();
  StopDeviceTimer();
  // What the switch to profile 2 sends after profile 1's went out: its DPI levels, never the edit
  // (level 2 at 1000 would be "14").
  const std::vector<std::string> profile2 = {"03 10 04 01 10 40 80 A4"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer ? c.answer : "Escape");
    window->RunCommand(CDlgMain::kFirstProfile);  // profile 1 (no edit: no question)
    WaitForMouse();
    ASSERT_EQ(Profiles().ActiveProfile(), 1);
    Settings().model().SetLevelValue(1, 1000);
    mouse->ClearTrace();
    asked.clear();
    AnswerTips(c.answer);

    QTest::mouseClick(window->Button(CDlgMain::kFirstProfile + 1), Qt::LeftButton);
    WaitForMouse();

    EXPECT_EQ(asked, std::vector<QString>{"保存更改？"});
    EXPECT_EQ(Profiles().ActiveProfile(), c.active);
    EXPECT_EQ(HighlightedProfile(), c.active);
    EXPECT_EQ(StoredDpi2(1), c.storedDpi2);
    EXPECT_EQ(mouse->Trace(), c.sent ? profile2 : std::vector<std::string>{});
    // Staying keeps the edit on the page, still unsaved.
    EXPECT_EQ(Settings().model().Settings().levels[1].value, c.sent ? 3200 : 1000);
    EXPECT_EQ(Profiles().Unsaved(), !c.sent);
    AnswerTips(kDiscard);  // the next round's way back to profile 1 drops what stayed
  }
}

TEST_F(UnsavedEdits, EveryWayOutAsksAndOnlyCancelKeepsTheProgramRunning) {
  struct Case {
    const char* how;
    std::function<void(CDlgMain&)> leave;
    const char* answer;
    bool quits;
    bool saved;
  };
  const Case cases[] = {
      {"exit button", [](CDlgMain& w) { w.RunCommand(CDlgMain::kQuit); }, kSave, true, true},
      {"second exit button", [](CDlgMain& w) { w.RunCommand(CDlgMain::kQuit2); }, kDiscard, true, false},
      {"tray exit", [](CDlgMain& w) { w.RunCommand(CDlgMain::kTrayExit); }, kCancel, false, false},
      {"closing the window", [](CDlgMain& w) { w.close(); }, kEscape, false, false},
      {"closing the window", [](CDlgMain& w) { w.close(); }, kSave, true, true},
  };
  Open();
  StopDeviceTimer();
  QSignalSpy quit(window.get(), &CDlgMain::quitRequested);
  int edit = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    window->LoadFromStore();
    const int before = StoredDpi2(1);
    edit += 100;
    Settings().model().SetLevelValue(1, edit);
    quit.clear();
    asked.clear();
    AnswerTips(c.answer);

    c.leave(*window);
    WaitForMouse();

    EXPECT_EQ(asked, std::vector<QString>{"保存更改？"});
    EXPECT_EQ(quit.count(), c.quits ? 1 : 0);
    EXPECT_EQ(StoredDpi2(1), c.saved ? edit : before);
    EXPECT_TRUE(window->isVisible()) << "the window goes with the program, not before";
  }
  // Without an edit nothing is asked.
  window->LoadFromStore();
  asked.clear();
  quit.clear();
  window->RunCommand(CDlgMain::kQuit);
  window->close();
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(quit.count(), 2);
}

TEST_F(UnsavedEdits, TheChangedMarkFollowsWhetherThePagesDifferFromTheStore) {
  Open();
  StopDeviceTimer();
  RunAndWait(CDlgMain::kFirstTab);
  auto marked = [this] {
    std::vector<int> ids;
    for (int id = CDlgMain::kFirstButton; id < CDlgMain::kFirstButton + CDlgMain::kButtonCount; ++id)
      if (window->Button(id)->isChanged()) ids.push_back(id);
    return ids;
  };
  auto click = [](QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    QCoreApplication::processEvents();
  };
  const std::vector<int> changed = {CDlgMain::kApply, CDlgMain::kSaveAll, CDlgMain::kFirstProfile};
  EXPECT_TRUE(marked().empty());

  click(Settings().levelPlusButton(1));
  EXPECT_EQ(marked(), changed) << "an edit";
  click(Settings().levelMinusButton(1));
  EXPECT_TRUE(marked().empty()) << "the edit undone by hand";

  click(Settings().levelPlusButton(1));
  EXPECT_EQ(marked(), changed);
  AnswerTips("确定");
  window->RunCommand(CDlgMain::kSaveAll);
  EXPECT_EQ(asked, std::vector<QString>{"已保存"});
  EXPECT_TRUE(marked().empty()) << "saved";

  // The mark sits on the active profile's button.
  AnswerTips(kDiscard);
  window->RunCommand(CDlgMain::kFirstProfile + 2);
  WaitForMouse();
  click(Settings().levelPlusButton(1));
  EXPECT_EQ(marked(), (std::vector<int>{CDlgMain::kApply, CDlgMain::kSaveAll, CDlgMain::kFirstProfile + 2}));
  window->RunCommand(CDlgMain::kFirstProfile);  // discarded
  WaitForMouse();
  EXPECT_TRUE(marked().empty());
}

}  // namespace

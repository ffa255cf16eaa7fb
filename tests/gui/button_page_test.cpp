// The button page as a binding: a button's menu lists the current user's macro sets and macros,
// each choice reaches the model for that button only, and afterwards the buttons show the model's
// captions; nothing a choice does is stored or sent. The click path (button pressed, menu, then
// the single-key dialog) runs through the real menu and dialog.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <QAction>
#include <QFontMetricsF>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/buttons/button_mouse_view.h"
#include "gui/buttons/cdlg_button.h"
#include "gui/buttons/cdlg_single_key_set.h"
#include "gui/buttons/mouse_key_btn.h"
#include "gui/kit/theme.h"
#include "keys/key_codes.h"
#include "macro/macro_sets.h"
#include "page_fixture.h"
#include "settings/button_commands.h"

namespace {

namespace ks = kz::settings;
using kz::macro::MacroSets;
using kzgui::CDlgButton;
using kzgui::CDlgSingleKeySet;
using KeyChoice = CDlgButton::KeyChoice;

constexpr int kVkA = 0x41, kVkB = 0x42;

// Presses and releases the left mouse button at the widget's centre; a disabled widget takes no
// press, so nothing opens.
void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

// Runs `act` on the first open widget `find` returns, polling from the event loop that a click's
// menu or dialog runs; fails the test when none opens.
void WhenOpen(std::function<QWidget*()> find, std::function<void(QWidget*)> act) {
  // The timer has no parent and deletes itself via deleteLater once it stops. It fires from inside
  // the nested event loop that the click's menu or dialog runs, which is why the caller registers
  // it before clicking.
  auto* timer = new QTimer;
  // The counter is shared, so every copy of the lambda counts the same tries. 500 tries at 5 ms
  // gives up after about two and a half seconds.
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, find, act] {
    if (QWidget* open = find()) {
      // The timer stops before act runs, because act may open another nested loop, such as the
      // dialog after the menu, in which this timer must not fire again.
      timer->stop();
      timer->deleteLater();
      act(open);
    } else if (++*tries > 500) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "nothing opened";
    }
  });
  // Starting only queues the polling; the first check happens once the caller's click enters an
  // event loop.
  timer->start(5);
}
void WhenMenuOpens(std::function<void(QMenu*)> act) {
  // A menu shows up as the active popup, while the single-key dialog shows up as the active modal
  // widget below.
  WhenOpen([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
           [act](QWidget* menu) { act(static_cast<QMenu*>(menu)); });
}
void WhenDialogOpens(std::function<void(CDlgSingleKeySet*)> act) {
  WhenOpen([] { return qobject_cast<CDlgSingleKeySet*>(QApplication::activeModalWidget()); },
           [act](QWidget* dialog) { act(static_cast<CDlgSingleKeySet*>(dialog)); });
}

// Searches depth first in menu order, so a match inside a submenu wins over a later sibling.
// Returns null when no leaf action carries the command.
QAction* FindCommand(QMenu* menu, long long command) {
  for (QAction* action : menu->actions()) {
    if (action->menu())
      if (QAction* inner = FindCommand(action->menu(), command)) return inner;
    // Separators and submenu entries are skipped, since their data would read as 0 and could match
    // a zero command.
    if (!action->isSeparator() && action->data().toLongLong() == command && !action->menu()) return action;
  }
  return nullptr;
}

// The menu as lines: "text command", "---" for a separator, "text >" for a submenu whose items
// follow indented.
void Dump(QMenu* menu, const std::string& indent, std::vector<std::string>& lines) {
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) {
      lines.push_back(indent + "---");
    } else if (action->menu()) {
      lines.push_back(indent + action->text().toStdString() + " >");
      Dump(action->menu(), indent + "  ", lines);
    } else {
      // Leaf items print their data as a number, so command offsets such as 50000 plus a macro id
      // can be checked as text.
      lines.push_back(indent + action->text().toStdString() + " " + std::to_string(action->data().toLongLong()));
    }
  }
}
std::vector<std::string> Dump(QMenu* menu) {
  std::vector<std::string> lines;
  // The top level has no indent; each submenu level adds two spaces.
  Dump(menu, "", lines);
  return lines;
}

class ButtonPageTest : public kztest::PageFixture<CDlgButton> {
 protected:
  ButtonPageTest() : PageFixture(1) {}

  void SetUp() override {
    // The base SetUp runs first, since the fixture's database is used below.
    PageFixture::SetUp();
    // Set A holds two macros, made in the order opposite to their names; set B is empty; another
    // user's set must not show.
    MacroSets mine(db_, "CommonUser");
    ASSERT_EQ(mine.CreateSet("Set A"), kz::macro::NameResult::kAdded);
    // A created set becomes the current one, so the two macros after it land in Set A.
    setA_ = mine.CurrentSetId();
    // Zeta is made before Copy & Paste, so a menu in table order lists Zeta first even though its
    // name sorts last.
    ASSERT_EQ(mine.CreateMacro("Zeta", &zeta_), kz::macro::NameResult::kAdded);
    ASSERT_EQ(mine.CreateMacro("Copy & Paste", &copy_), kz::macro::NameResult::kAdded);
    ASSERT_EQ(mine.CreateSet("Set B"), kz::macro::NameResult::kAdded);
    setB_ = mine.CurrentSetId();
    // Another user's set and macro give the menu and the assign command something they must
    // ignore.
    MacroSets theirs(db_, "Other");
    ASSERT_EQ(theirs.CreateSet("Foreign"), kz::macro::NameResult::kAdded);
    ASSERT_EQ(theirs.CreateMacro("Theirs", &foreign_), kz::macro::NameResult::kAdded);
  }

  std::unique_ptr<CDlgButton> MakePage() override {
    // The model kept by the fixture is the same one the page exposes through model(), which
    // Model() reads.
    return std::make_unique<CDlgButton>(KeepModel<ks::ButtonModel>(db_, link_.Link()), KeySource(), db_);
  }
  ks::ButtonModel& Model() { return page_->model(); }
  std::string Caption(int number) { return page_->button(number)->text().toStdString(); }
  // The asker stands in for the dialog and notes which buttons it was asked for.
  void Answer(std::optional<KeyChoice> choice) {
    // Replaces the single-key dialog for menu commands. It logs the button number into asked_ and
    // returns the fixed choice; nullopt acts as a cancel.
    page_->setSingleKeyAsker([this, choice](int number) {
      asked_.push_back(number);
      return choice;
    });
  }
  std::vector<std::string> Captions() {
    std::vector<std::string> captions;
    // Buttons are numbered from 1, so the caption for button n sits at index n minus 1.
    for (int number = 1; number <= ks::kButtonCount; ++number) captions.push_back(Caption(number));
    return captions;
  }
  static std::vector<std::string> FactoryCaptions() {
    std::vector<std::string> captions;
    // Factory defaults are listed in button order, and their captions are what an untouched page
    // shows.
    for (const ks::ButtonDefault& d : ks::kButtonDefaults) captions.emplace_back(d.caption);
    return captions;
  }

  long long setA_ = 0, setB_ = 0, zeta_ = 0, copy_ = 0, foreign_ = 0;
  std::vector<int> asked_;
};

TEST_F(ButtonPageTest, ElevenNamedButtonsAroundThePicture) {
  // The page has a fixed size of 834 by 520.
  EXPECT_EQ(page_->size(), QSize(834, 520));
  const QRect picture = page_->mouseView()->geometry();
  for (int number = 1; number <= ks::kButtonCount; ++number) {
    SCOPED_TRACE(number);
    kzgui::MouseKeyBtn* button = page_->findChild<kzgui::MouseKeyBtn*>("mouseKeyButton" + QString::number(number));
    ASSERT_EQ(button, page_->button(number));
    EXPECT_EQ(button->number(), number);
    // Each button's command is 2999 plus its number, so button 1 has 3000 and button 11 has 3010.
    EXPECT_EQ(button->command(), 2999 + number);
    // Buttons 1 and 2 are disabled; every button from 3 up is enabled.
    EXPECT_EQ(button->isEnabled(), number >= 3);
    EXPECT_TRUE(page_->rect().contains(button->geometry()));
    // Each button lies wholly left or wholly right of the picture; touching its horizontal span
    // fails.
    EXPECT_TRUE(button->geometry().right() < picture.left() || button->geometry().left() > picture.right())
        << "a button covers the picture";
  }
  EXPECT_EQ(Captions(), FactoryCaptions());
}

TEST_F(ButtonPageTest, EachKindOfAssignmentShowsItsCaptionOnItsButtonOnly) {
  struct Step {
    const char* what;
    int number;
    long long command;
    std::optional<KeyChoice> answer;
    const char* caption;
  } steps[] = {
      {"plain key", 7, CDlgButton::kSingleKey, KeyChoice{kVkA, 0}, "A"},
      {"key with modifiers", 5, CDlgButton::kSingleKey, KeyChoice{kVkB, ks::kModControl | ks::kModAlt},
       "Control_ALT_B"},
      {"macro", 3, CDlgButton::kAssignMacro + zeta_, std::nullopt, "Zeta"},
      {"key over a macro", 3, CDlgButton::kSingleKey, KeyChoice{kVkB, ks::kModShift}, "Shift_B"},
      {"macro over a key", 7, CDlgButton::kAssignMacro + copy_, std::nullopt, "Copy & Paste"},
      {"default again", 5, CDlgButton::kRestoreDefault, std::nullopt, "前进方向键"},
  };
  std::vector<std::string> expected = FactoryCaptions();
  // The steps build on one another. Button 3 goes from a macro to a key, button 7 from a key to a
  // macro, and button 5 back to its default.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    Answer(step.answer);
    EXPECT_TRUE(page_->RunMenuCommand(step.number, step.command));
    // Only the chosen button's entry changes, so comparing every caption proves no other button
    // moved.
    expected[static_cast<size_t>(step.number - 1)] = step.caption;
    EXPECT_EQ(Captions(), expected);
    EXPECT_EQ(Model().Caption(step.number), step.caption);
  }
  // After the key replaced Zeta on button 3, the slot holds only key B with Shift and an empty
  // third field.
  EXPECT_EQ(Model().Slot(3), (ks::ButtonSlot{kVkB, ks::kModShift, ""}));

  // A macro renamed in the manager shows under its new name once the page hears of it.
  ASSERT_TRUE(db_.Execute("update macro_set_detail2 set macro_name='Copied' where ID=?", {copy_}));
  // The rename went straight into the table, and the caption follows only after this notice.
  page_->MacrosChanged();
  EXPECT_EQ(Caption(7), "Copied");

  // Choices only change the page's model.
  EXPECT_TRUE(link_.sent.empty());
  // Nothing was sent over the link and no row was written, so choices live only in the model.
  EXPECT_EQ(Main2RowCount(), 0);
}

TEST_F(ButtonPageTest, TheLeftAndRightButtonsOfferNothingAndKeepTheirFunctions) {
  Answer(KeyChoice{kVkA, 0});
  QSignalSpy manager(page_.get(), &CDlgButton::openMacroManager);
  for (int number : {1, 2}) {
    SCOPED_TRACE(number);
    // Buttons 1 and 2 get no menu at all, and every command on them is refused.
    EXPECT_EQ(page_->BuildMenu(number), nullptr);
    for (long long command : {CDlgButton::kRestoreDefault, CDlgButton::kSingleKey, CDlgButton::kCreateMacroSet,
                              CDlgButton::kEditMacroSet + setA_, CDlgButton::kAssignMacro + zeta_})
      EXPECT_FALSE(page_->RunMenuCommand(number, command)) << command;
    Click(page_->button(number));  // disabled: no menu, so nothing waits here
    // No button counts as pressed, since the disabled click never got through.
    EXPECT_EQ(page_->pressedButton(), 0);
    EXPECT_EQ(Model().Slot(number), ks::ButtonSlot{});
  }
  // Even the single-key command never reached the asker for these buttons.
  EXPECT_TRUE(asked_.empty()) << "no key is asked for a button that cannot take it";
  EXPECT_EQ(manager.count(), 0);
  EXPECT_EQ(Captions(), FactoryCaptions());
}

TEST_F(ButtonPageTest, TheMenuListsTheUsersSetsAndTheirMacrosInTableOrder) {
  std::unique_ptr<QMenu> menu(page_->BuildMenu(4));
  ASSERT_NE(menu, nullptr);
  const std::string a = std::to_string(setA_), b = std::to_string(setB_);
  // The commands are 99 restore, 100 single key, 101 create, 10000 plus a set id to edit, and
  // 50000 plus a macro id to assign. Set B has no macros, so it holds only its edit item and no
  // separator.
  EXPECT_EQ(Dump(menu.get()), (std::vector<std::string>{
                                  "恢复默认 99",
                                  "单键设定 100",
                                  "---",
                                  "宏定义集 >",
                                  "  创建宏定义集... 101",
                                  "  ---",
                                  "  Set A >",
                                  "    编辑... " + std::to_string(10000 + setA_),
                                  "    ---",
                                  "    Zeta " + std::to_string(50000 + zeta_),
                                  // An ampersand shows as itself, not as a shortcut mark.
                                  "    Copy && Paste " + std::to_string(50000 + copy_),
                                  "  Set B >",
                                  "    编辑... " + std::to_string(10000 + setB_),
                              }));

  // A user without sets gets no separator under the create item.
  ASSERT_TRUE(db_.Execute("delete from macro_set2 where user_name='CommonUser'"));
  // With all of this user's sets deleted, the submenu holds just the create item.
  menu.reset(page_->BuildMenu(4));
  EXPECT_EQ(Dump(menu.get()), (std::vector<std::string>{"恢复默认 99", "单键设定 100", "---", "宏定义集 >",
                                                        "  创建宏定义集... 101"}));
}

TEST_F(ButtonPageTest, MacroManagerCommandsAskTheWindowAndChangeNothing) {
  QSignalSpy manager(page_.get(), &CDlgButton::openMacroManager);
  EXPECT_TRUE(page_->RunMenuCommand(6, CDlgButton::kCreateMacroSet));
  EXPECT_TRUE(page_->RunMenuCommand(6, CDlgButton::kEditMacroSet + setB_));
  ASSERT_EQ(manager.count(), 2);
  // Creating a set asks for the manager with id 0, while editing passes the set's id, here Set B.
  EXPECT_EQ(manager.at(0).at(0).toLongLong(), 0);
  EXPECT_EQ(manager.at(1).at(0).toLongLong(), setB_);
  EXPECT_EQ(Model().Slot(6), ks::ButtonSlot{});

  // Commands that cannot be carried out leave the button as it was.
  ASSERT_TRUE(page_->RunMenuCommand(6, CDlgButton::kAssignMacro + zeta_));
  // The sum of every created id plus 100 is larger than any id made here, so no macro matches it.
  EXPECT_FALSE(page_->RunMenuCommand(6, CDlgButton::kAssignMacro + zeta_ + copy_ + foreign_ + 100)) << "no such macro";
  // 12 falls in none of the command ranges.
  EXPECT_FALSE(page_->RunMenuCommand(6, 12)) << "no such command";
  EXPECT_EQ(Caption(6), "Zeta");
}

TEST_F(ButtonPageTest, AKeyTheMouseHasNoCodeForOrACancelLeavesTheSlot) {
  Answer(KeyChoice{kVkB, 0});
  // B is assigned first, so each rejected case can be checked against a slot known to hold B.
  ASSERT_TRUE(page_->RunMenuCommand(6, CDlgButton::kSingleKey));
  const ks::ButtonSlot before = Model().Slot(6);
  const struct {
    const char* what;
    std::optional<KeyChoice> answer;
  } cases[] = {
      {"cancelled", std::nullopt},
      {"no key", KeyChoice{0, 0}},
      {"undefined virtual key", KeyChoice{0x07, ks::kModShift}},
      {"F13", KeyChoice{0x7C, 0}},
      {"the generic Alt", KeyChoice{0x12, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Answer(c.answer);
    EXPECT_FALSE(page_->RunMenuCommand(6, CDlgButton::kSingleKey));
    // Every case is refused and leaves the slot and its caption as B.
    EXPECT_EQ(Model().Slot(6), before);
    EXPECT_EQ(Caption(6), "B");
  }
  // Six requests in total, the assignment of B plus the five cases, all for button 6.
  EXPECT_EQ(asked_, std::vector<int>(6, 6)) << "the assignment of B and each case asked for button 6";
}

TEST_F(ButtonPageTest, ShiftAOnButtonFiveThroughTheMenuAndTheDialog) {
  bool highlightedWhileOpen = false;
  int markedWhileOpen = 0;
  QPoint menuAt;
  // The menu runs its own loop inside Click, so the watcher must be set up before the click.
  WhenMenuOpens([&](QMenu* menu) {
    highlightedWhileOpen = page_->button(5)->isHighlighted();
    markedWhileOpen = page_->mouseView()->marked();
    menuAt = menu->pos();
    // Set up before Return closes the menu, because the dialog's nested loop starts as the chosen
    // command runs.
    WhenDialogOpens([](CDlgSingleKeySet* dialog) {
      // The user holds Shift and presses A, which turns the Shift toggle on.
      QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, KEY_LEFTSHIFT + 8, 0, 0);
      QApplication::sendEvent(dialog, &shift);
      QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, KEY_A + 8, 0, 0);
      QApplication::sendEvent(dialog, &a);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::ShiftModifier, KEY_A + 8, 0, 0);
      QApplication::sendEvent(dialog, &release);
      // Pressing OK ends the dialog's loop, and then Click returns.
      Click(dialog->control(CDlgSingleKeySet::kOk));
    });
    menu->setActiveAction(FindCommand(menu, CDlgButton::kSingleKey));
    QTest::keyClick(menu, Qt::Key_Return);
  });
  Click(page_->button(5));

  EXPECT_TRUE(highlightedWhileOpen);
  EXPECT_EQ(markedWhileOpen, 5);
  kzgui::MouseKeyBtn* five = page_->button(5);
  // The menu opens 25 pixels in from the button's left edge, just below its bottom.
  EXPECT_EQ(menuAt, five->mapToGlobal(QPoint(25, five->height())));
  EXPECT_FALSE(five->isHighlighted()) << "released when the menu closed";
  EXPECT_EQ(page_->pressedButton(), 0);

  const ks::ButtonSlot& slot = Model().Slot(5);
  EXPECT_EQ(slot, (ks::ButtonSlot{kVkA, ks::kModShift, ""}));
  EXPECT_EQ(Caption(5), "Shift_A");
  // The key combination is turned into this exact byte text for button 5.
  EXPECT_EQ(ks::KeyComboMacro(slot, 5), "03 14 06 00 81 e1 00 00 81 04 00 00 82 e1 00 00 82 04 00 00 58");
  // The whole button map is built from the model's slots alone.
  EXPECT_EQ(ks::ButtonMapCommand(Model().Slots()), "03 11 00 F1 F2 F3 FE FF F5 28 F6 F7 F8 F9 ");
  EXPECT_TRUE(link_.sent.empty());
}

TEST_F(ButtonPageTest, TheClickedMenuRunsItsChoiceOnlyAfterClosing) {
  // Zeta first, so the case closed without a choice can show that the old caption stays.
  ASSERT_TRUE(page_->RunMenuCommand(8, CDlgButton::kAssignMacro + zeta_));
  struct Case {
    const char* what;
    std::function<void(QMenu*)> choose;
    const char* caption;
  } cases[] = {
      {"closed without a choice", [](QMenu* menu) { QTest::keyClick(menu, Qt::Key_Escape); }, "Zeta"},
      {"a macro deep in a submenu",
       [&](QMenu* menu) {
         // A triggered action inside a submenu still applies only after the menu hides.
         FindCommand(menu, CDlgButton::kAssignMacro + copy_)->trigger();
         menu->hide();
       },
       "Copy & Paste"},
      {"restore by keyboard",
       [](QMenu* menu) {
         menu->setActiveAction(FindCommand(menu, CDlgButton::kRestoreDefault));
         QTest::keyClick(menu, Qt::Key_Return);
       },
       "滚轴键向前"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts true, so if no menu opens and the callback never runs, the check below fails.
    bool changedWhileOpen = true;
    WhenMenuOpens([&](QMenu* menu) {
      const std::string before = Caption(8);
      c.choose(menu);
      // Compared within the menu's loop, before it closes, so a choice applied early would show
      // here.
      changedWhileOpen = Caption(8) != before;
    });
    Click(page_->button(8));
    EXPECT_FALSE(changedWhileOpen);
    EXPECT_EQ(Caption(8), c.caption);
    EXPECT_FALSE(page_->button(8)->isHighlighted());
    EXPECT_EQ(page_->pressedButton(), 0);
  }
  EXPECT_TRUE(asked_.empty());
}

TEST_F(ButtonPageTest, ThePictureMarksTheHoveredButtonUnlessOneIsPressed) {
  // The event is sent straight to the button, so no real pointer move is needed.
  auto enter = [&](int number) {
    QEnterEvent event(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(page_->button(number), &event);
  };
  auto leave = [&](int number) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(page_->button(number), &event);
  };
  kzgui::ButtonMouseView* view = page_->mouseView();
  EXPECT_EQ(view->marked(), 0);
  enter(7);
  EXPECT_EQ(view->marked(), 7);
  leave(7);
  EXPECT_EQ(view->marked(), 0);
  enter(3);
  // Leaving 3 after entering 11 must not clear the mark that 11 now holds.
  enter(11);  // entering the next before leaving the last
  leave(3);
  EXPECT_EQ(view->marked(), 11);
  leave(11);

  int markedAfterHover = -1;
  WhenMenuOpens([&](QMenu* menu) {
    // While button 4's menu is open, a hover over 9 does not take the mark away.
    enter(9);
    markedAfterHover = view->marked();
    menu->hide();
  });
  Click(page_->button(4));
  EXPECT_EQ(markedAfterHover, 4) << "the pressed button stays marked";
  // No leave was sent for 9, so once the menu closes the mark returns to the hovered button.
  EXPECT_EQ(view->marked(), 9) << "the hover shows again once the menu closed";
}

TEST(ButtonMouseView, EachButtonHasItsOwnSpotThatMarkingLightsUp) {
  kzgui::ButtonMouseView view;
  view.resize(338, 480);
  const QImage plain = view.grab().toImage();
  for (int number = 1; number <= kzgui::ButtonMouseView::kButtons; ++number) {
    SCOPED_TRACE(number);
    const QRectF spot = view.spotRect(number);
    ASSERT_FALSE(spot.isEmpty());
    // Every spot is non-empty, lies inside the view, and overlaps no later spot.
    EXPECT_TRUE(QRectF(view.rect()).contains(spot));
    for (int other = number + 1; other <= kzgui::ButtonMouseView::kButtons; ++other)
      EXPECT_FALSE(spot.intersects(view.spotRect(other))) << "overlaps " << other;
    view.setMarked(number);
    EXPECT_EQ(view.marked(), number);
    const QImage marked = view.grab().toImage();
    const QPoint centre = spot.center().toPoint();
    // Marking a spot changes the pixel at its centre compared with the unmarked picture.
    EXPECT_NE(marked.pixel(centre), plain.pixel(centre));
  }
  // An out-of-range number clears the mark to 0, and the picture then matches the unmarked grab.
  view.setMarked(12);
  EXPECT_EQ(view.marked(), 0);
  EXPECT_TRUE(view.spotRect(0).isEmpty());
  EXPECT_EQ(view.grab().toImage(), plain);
}

// However long a button's caption grows (a key with all four modifiers, a long macro name), it
// stays at a readable size: whole on one or two lines, or cut with the whole text in its tip.
TEST_F(ButtonPageTest, LongCaptionsStayReadableWholeOrCutWithTheirTip) {
  const std::string longName(40, 'M');
  long long longMacro = 0;
  MacroSets mine(db_, "CommonUser");
  mine.SelectSet(setA_);
  // A 40-character name is added to Set A to make the longest macro caption.
  ASSERT_EQ(mine.CreateMacro(longName, &longMacro), kz::macro::NameResult::kAdded);
  const int all = ks::kModShift | ks::kModControl | ks::kModWin | ks::kModAlt;
  struct Case {
    const char* what;
    std::function<bool()> assign;
  } cases[] = {
      {"a plain key", [&] { return Model().SetSingleKey(3, 0x41, 0); }},
      {"four modifiers", [&] { return Model().SetSingleKey(3, 0x41, all); }},
      {"four modifiers and a long key name", [&] { return Model().SetSingleKey(3, 0x22, all); }},
      {"a long macro name", [&] { return Model().AssignMacroById(3, longMacro); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.assign());
    // These changes go to the model directly, so the page's captions update only on Refresh.
    page_->Refresh();
    kzgui::MouseKeyBtn* button = page_->button(3);
    const kzgui::kit::Theme::CaptionFit caption = button->Caption();
    EXPECT_GE(caption.font.pixelSize(), kzgui::kit::Theme::kMinCaptionPixels);
    if (caption.elided) {
      EXPECT_EQ(caption.lines.size(), 1);
      // A cut caption fits on one line, and its tip carries the full text.
      EXPECT_EQ(button->toolTip(), button->text());
    } else {
      // Spaces are ignored because a line break may drop the space it broke at.
      EXPECT_EQ(caption.lines.join(QString()).remove(' '), QString(button->text()).remove(' '));
    }
    const QFontMetricsF metrics(caption.font);
    // Each line must fit within the button's width minus 6 pixels, and all lines together within
    // its height.
    for (const QString& line : caption.lines) EXPECT_LE(metrics.horizontalAdvance(line), button->width() - 6);
    EXPECT_LE(caption.lines.size() * metrics.height(), button->height());
  }
  // The last case leaves the long macro name, which is one run of letters with no place to break,
  // so it stays on one line.
  EXPECT_EQ(page_->button(3)->Caption().lines.size(), 1) << "a macro name has no joint to break at";
}

}  // namespace

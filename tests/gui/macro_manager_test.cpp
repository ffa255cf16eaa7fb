// The macro manager over a test database: the name dialog's rules, sets and macros through the
// set menu and the buttons, and recording on the editing page through synthetic key events and a
// fake clock. Message tips are answered from inside their own modal loop.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "gui/app/language.h"
#include "gui/keys/virtual_keys.h"
#include "gui/kit/cdlg_tip.h"
#include "gui/kit/number_edit.h"
#include "gui/kit/skin_button.h"
#include "gui/kit/theme.h"
#include "gui/macro/cdlg_macro_set.h"
#include "gui/macro/cdlg_marco_create.h"
#include "gui/macro/cdlg_marco_manager.h"
#include "macro/macro_event.h"
#include "macro/macro_recorder.h"
#include "macro/macro_sets.h"
#include "macro/open_macro.h"
#include "settings/model_fixture.h"

// Failures print the text, not its UTF-16 units.
static void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace kz::macro {
// Lives in the event's own namespace so gtest finds it by argument lookup; a mismatched event
// vector then prints as {key,down,delay} triples, the same shape as the expected literals below.
static void PrintTo(const MacroEvent& e, std::ostream* os) {
  *os << '{' << e.key << ',' << e.down << ',' << e.delay << '}';
}
}  // namespace kz::macro

namespace {

namespace km = kz::macro;
using kzgui::CDlgMacroSet;
using kzgui::CDlgMarcoCreate;
using kzgui::CDlgMarcoManager;
using kzgui::kit::CDlgTIp;
using std::chrono::milliseconds;
using TimePoint = std::chrono::steady_clock::time_point;

// Decodes the narrow literals, many of them Chinese, as UTF-8, so they compare equal to widget
// text and to the core's std::string constants.
QString Utf8(const char* text) { return QString::fromUtf8(text); }

// Concatenates `piece` `times` times; zero or a negative count gives an empty string. Repeat(key,
// 64) is 64 characters in 64 UTF-16 units, while Repeat(face, 64) is 64 characters in 128 units.
QString Repeat(const QString& piece, int times) {
  QString text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Answers every message tip opened while it lives, in order: 1 presses OK, 2 the close button;
// tips past the list are closed, so a tip nobody expected never proceeds. Keeps their texts.
class TipAnswers {
 public:
  // A zero-interval timer fires on every pass of any running event loop, including the modal loop
  // a tip blocks its caller in, so each tip is answered from inside that loop. With no answers
  // given, every tip is closed.
  explicit TipAnswers(std::vector<int> answers = {}) : answers_(std::move(answers)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
    timer_.start(0);
  }
  // The text of each tip answered, in the order they came; tests compare it with the expected
  // messages or just count it.
  std::vector<QString> texts;

 private:
  // Each tick looks only at the current tip and ignores ticks with no visible tip. With answers
  // {kClosed, kOk}, the first tip gets its close button, the second gets OK, and any third or
  // later tip is closed.
  void Answer() {
    CDlgTIp* tip = CDlgTIp::Current();
    if (!tip || !tip->isVisible()) return;
    texts.push_back(tip->text());
    const int answer = next_ < answers_.size() ? answers_[next_++] : CDlgTIp::kClosed;
    (answer == CDlgTIp::kOk ? tip->okButton() : tip->closeButton())->click();
  }

  std::vector<int> answers_;
  size_t next_ = 0;
  // The timer dies with this object, so answering stops at the end of the enclosing scope; the
  // tests use inner blocks to give each tip sequence its own answers.
  QTimer timer_;
};

// Typing as the keyboard does it: one key event per character, carrying the character.
void Type(QWidget* widget, const QString& text) {
  // Walks code points, not UTF-16 units. A character outside the BMP therefore arrives as one
  // event whose text holds both surrogates, instead of two half-characters. The key stays
  // Qt::Key_unknown, so only the text carries what was typed.
  for (char32_t c : text.toUcs4()) {
    const QString one = QString::fromUcs4(&c, 1);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, one);
    // The press inserts the text; the release follows so the widget sees a complete keystroke.
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, one);
    QApplication::sendEvent(widget, &release);
  }
}

// A paste as the user makes it. The clipboard is used only on the offscreen platform, where it
// belongs to this process; elsewhere the text goes in the way paste() puts the clipboard's text.
void Paste(QLineEdit* edit, const QString& text) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
    QGuiApplication::clipboard()->setText(text);
    edit->paste();
  } else {
    edit->insert(text);
  }
}

// Once the next modal loop runs: `answer` gets the open name dialog; any other modal window fails
// the test and is closed.
void AnswerNameDialog(std::function<void(CDlgMarcoCreate&)> answer) {
  // A zero-delay single shot runs once the caller has entered the dialog's exec loop, so the
  // callback sees the dialog while it blocks. `answer` is moved into the lambda so it outlives the
  // caller's frame.
  QTimer::singleShot(0, [answer = std::move(answer)] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* dialog = qobject_cast<CDlgMarcoCreate*>(modal);
    if (!dialog) {
      // Closing any other modal window keeps the test from hanging in a loop that nothing would
      // ever answer.
      ADD_FAILURE() << "no name dialog";
      if (modal) modal->close();
      return;
    }
    answer(*dialog);
  });
}

// ---------------------------------------------------------------------------------------------
// The name dialog

TEST(MacroCreateDialogTest, ConfirmTrimsAndBlanksKeepTheDialogOpen) {
  // Each case gives the typed text, whether Confirm accepts it, and the name that results. Leading
  // and trailing spaces and tabs are cut but inner spaces stay, so "\t a b \t" becomes "a b".
  // Blank input leaves the dialog open with no name.
  struct Case {
    const char* typed;
    bool accepted;
    const char* name;
  } cases[] = {
      {"  连招一  ", true, "连招一"},
      {"\t a b \t", true, "a b"},
      {"   ", false, ""},
      {"", false, ""},
  };
  // A fresh dialog for each case, so no result or name carries over.
  for (const Case& c : cases) {
    CDlgMarcoCreate dialog;
    dialog.show();
    EXPECT_EQ(dialog.objectName(), "macroNameDialog");
    Type(dialog.nameEdit(), Utf8(c.typed));
    dialog.Button(CDlgMarcoCreate::kConfirm)->click();
    // A refused confirm never sets a result, so the dialog stays visible and its result stays
    // Rejected.
    EXPECT_EQ(dialog.isVisible(), !c.accepted) << c.typed;
    EXPECT_EQ(dialog.result(), c.accepted ? QDialog::Accepted : QDialog::Rejected) << c.typed;
    EXPECT_EQ(dialog.Name(), c.name) << c.typed;
  }
  // Enter confirms like the button; cancel and × end without a name.
  CDlgMarcoCreate entered;
  entered.show();
  Type(entered.nameEdit(), "宏");
  // Return in the edit confirms, the same as clicking the button.
  QTest::keyClick(entered.nameEdit(), Qt::Key_Return);
  EXPECT_EQ(entered.result(), QDialog::Accepted);
  EXPECT_EQ(entered.Name(), "宏");
  // Cancel and × both leave Name() empty even though text was typed.
  for (int id : {CDlgMarcoCreate::kCancel, CDlgMarcoCreate::kClose}) {
    CDlgMarcoCreate dialog;
    dialog.show();
    Type(dialog.nameEdit(), "宏");
    dialog.Button(id)->click();
    EXPECT_FALSE(dialog.isVisible()) << id;
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << id;
    EXPECT_EQ(dialog.Name(), "") << id;
  }
}

TEST(MacroCreateDialogTest, NamesStopAtSixtyFourCharactersTypedOrPasted) {
  const QString key = Utf8("键");
  // One code point in two UTF-16 units. It makes unit counts and character counts differ, which is
  // what the limit cases test.
  const QString face = QString::fromUcs4(U"\U0001F600", 1);  // outside the BMP: two UTF-16 units
  struct Case {
    const char* name;
    QString before;  // typed first
    // setCursorPosition works in UTF-16 units; position 1 in "ab" falls between the two letters.
    int cursor;      // then the cursor goes here (-1: stays at the end)
    QString typed;
    QString pasted;
    QString expected;
  } cases[] = {
      {"64 Chinese characters fit", {}, -1, Repeat(key, 64), {}, Repeat(key, 64)},
      {"the 65th cannot be typed", Repeat(key, 64), -1, "a", {}, Repeat(key, 64)},
      {"a character outside the BMP counts once", {}, -1, Repeat(face, 64), {}, Repeat(face, 64)},
      {"and the 65th of those is refused too", Repeat(face, 64), -1, key, {}, Repeat(face, 64)},
      {"a long paste is cut to the limit", {}, -1, {}, Repeat(Utf8("宏"), 100), Repeat(Utf8("宏"), 64)},
      {"a paste into the middle keeps both ends", "ab", 1, {}, Repeat(key, 70), "a" + Repeat(key, 62) + "b"},
      {"a paste never splits a character", Repeat(face, 63), -1, {}, face + face, Repeat(face, 64)},
  };
  // Worked cases: into "ab" with the cursor at 1, a 70-character paste has room for 64 − 2 = 62,
  // which land between a and b. After 63 faces (126 units), pasting two faces leaves room for one
  // whole face, never a face plus a lone surrogate.
  for (const Case& c : cases) {
    CDlgMarcoCreate dialog;
    dialog.show();
    QLineEdit* edit = dialog.nameEdit();
    Type(edit, c.before);
    if (c.cursor >= 0) edit->setCursorPosition(c.cursor);
    Type(edit, c.typed);
    // Only non-empty pastes go through Paste; typed-only cases skip it.
    if (!c.pasted.isEmpty()) Paste(edit, c.pasted);
    EXPECT_EQ(edit->text(), c.expected) << c.name;
    // Confirming makes Name() return the name, so the core's counting can be checked against the
    // dialog's counting.
    dialog.Button(CDlgMarcoCreate::kConfirm)->click();
    // The store counts the same characters, so it takes every name the dialog lets through.
    EXPECT_EQ(km::CharacterCount(dialog.Name()), CDlgMarcoCreate::CharacterCount(c.expected)) << c.name;
    // No name the dialog passes is over the store's character limit.
    EXPECT_LE(km::CharacterCount(dialog.Name()), km::kMaxNameCharacters) << c.name;
  }
}

// ---------------------------------------------------------------------------------------------
// The manager

class MacroManagerTest : public kztest::ModelFixture {
 protected:
  // The manager goes first, while the fixture's database is still up. Destroying a manager writes
  // its open macro, as the Save/Close test shows.
  void TearDown() override {
    manager_.reset();
    ModelFixture::TearDown();
  }

  // Any previous manager is destroyed, and so saves its edits, before the new one is built. The
  // clock lambda returns now_, so tests control time. The real name dialog is swapped for an asker
  // that records each prompt and pops names_; an empty queue answers nullopt, the same as a
  // cancelled dialog.
  CDlgMarcoManager& Open(long long initialSet = 0, km::MacroSets* sets = nullptr) {
    manager_.reset();
    manager_ = std::make_unique<CDlgMarcoManager>(sets ? *sets : sets_, db_, [this] { return now_; }, initialSet);
    manager_->setNameAsker([this](const char* prompt) -> std::optional<std::string> {
      ++asked_;
      prompts_.push_back(prompt);
      if (names_.empty()) return std::nullopt;
      std::string name = names_.front();
      names_.pop_front();
      return name;
    });
    manager_->show();
    return *manager_;
  }

  // The entries of a fresh set menu, "---" for a separator.
  std::vector<QString> MenuTexts() {
    std::vector<QString> texts;
    for (QAction* action : manager_->BuildSetMenu()->actions())
      texts.push_back(action->isSeparator() ? QStringLiteral("---") : action->text());
    return texts;
  }
  // Chooses the entry of a fresh set menu with this text, the way the menu hands it over.
  void Choose(const QString& text) {
    // Runs the entry's data through RunSetMenuCommand, the path the menu itself uses. An entry
    // that is not there fails the test instead of silently doing nothing.
    for (QAction* action : manager_->BuildSetMenu()->actions()) {
      if (action->text() == text) {
        manager_->RunSetMenuCommand(action->data());
        return;
      }
    }
    ADD_FAILURE() << "no menu entry " << text.toStdString();
  }
  // Queues the name and then picks the add entry, which asks for it. If the manager never asks,
  // the name stays queued for the next ask.
  void AddSet(const std::string& name) {
    names_.push_back(name);
    Choose(Utf8(km::kAddSetMenuText));
  }
  // Queues the name and clicks the new-macro button; the name is consumed only if the manager asks
  // for one.
  void NewMacro(const std::string& name) {
    names_.push_back(name);
    manager_->Button(CDlgMarcoManager::kNewMacro)->click();
  }

  QString SetButtonText() const { return manager_->Button(CDlgMarcoManager::kSetButton)->text(); }
  std::vector<QString> Rows() const {
    std::vector<QString> rows;
    for (int i = 0; i < manager_->macroList()->count(); ++i) rows.push_back(manager_->macroList()->item(i)->text());
    return rows;
  }
  // Empty when there is no current item, or when the current item is not selected.
  QString SelectedRow() const {
    QListWidgetItem* item = manager_->macroList()->currentItem();
    return item && item->isSelected() ? item->text() : QString();
  }
  // Exactly one row must match. The click lands on the row's centre in the viewport, so selection
  // and the manager's opening of the macro go through real mouse handling. The ASSERT only returns
  // from this helper.
  void ClickRow(const QString& text) {
    QListWidget* list = manager_->macroList();
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
  }
  // Reads one number of a macro's row; it stays -1 if nothing is read. The ID is bound, but
  // `column` is pasted into the query text, so it must be a column name.
  long long StoredNumber(const char* column, long long macroId) {
    kz::store::Recordset rs(db_);
    EXPECT_TRUE(rs.Open(std::string("select ") + column + " from macro_set_detail2 where ID=?", {macroId}));
    long long value = -1;
    rs.GetFieldValue(0, value);
    return value;
  }

  // Starts at the steady clock's epoch and moves only when a test moves it.
  TimePoint now_{};
  // The sets of the user "CommonUser"; the menu test shows that another user's sets never appear
  // here.
  km::MacroSets sets_{db_, "CommonUser"};
  // Names handed out in order by the replacement name asker.
  std::deque<std::string> names_;
  // How many times the asker ran; a cancelled ask counts too.
  int asked_ = 0;
  std::vector<std::string> prompts_;
  std::unique_ptr<CDlgMarcoManager> manager_;
};

TEST_F(MacroManagerTest, ControlsSitWhereTheLayoutSays) {
  CDlgMarcoManager& manager = Open();
  EXPECT_EQ(manager.objectName(), "macroManager");
  EXPECT_EQ(manager.size(), QSize(800, 600));
  EXPECT_TRUE(manager.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(manager.isModal());
  // Buttons are looked up by their raw IDs. Each rectangle is in manager coordinates, and the
  // captions are the Chinese ones, since Chinese is the installed language.
  const struct {
    int id;
    QRect rect;
    const char* caption;
  } buttons[] = {
      {6000, QRect(21, 87, 226, 24), ""},        {6001, QRect(25, 549, 101, 34), "新建宏"},
      {6002, QRect(134, 548, 96, 34), "删除宏"}, {6003, QRect(564, 546, 99, 36), "保存"},
      {6004, QRect(671, 548, 100, 35), "关闭"},  {6005, QRect(755, 8, 29, 26), "×"},
  };
  for (const auto& b : buttons) {
    ASSERT_NE(manager.Button(b.id), nullptr) << b.id;
    EXPECT_EQ(manager.Button(b.id)->geometry(), b.rect) << b.id;
    EXPECT_EQ(manager.Button(b.id)->text(), Utf8(b.caption)) << b.id;
  }
  EXPECT_EQ(manager.macroList()->geometry(), QRect(23, 113, 223, 410));

  // The page is a child widget. Its own children's geometries below are relative to the page,
  // whose top-left corner is at (264, 88) in the manager.
  CDlgMacroSet* page = manager.Page();
  EXPECT_FALSE(page->isWindow()) << "the editing page is part of the manager's window";
  EXPECT_EQ(page->pos(), QPoint(264, 88));
  EXPECT_TRUE(manager.rect().contains(page->geometry()));
  EXPECT_EQ(page->eventList()->geometry(), QRect(2, 23, 247, 408));
  EXPECT_TRUE(page->eventList()->isHeaderHidden());
  // The two column widths, 80 + 147 = 227, fit inside the list's width of 247.
  EXPECT_EQ(page->eventList()->columnWidth(0), 80);
  EXPECT_EQ(page->eventList()->columnWidth(1), 147);
  EXPECT_EQ(page->Button(7000)->geometry(), QRect(277, 56, 165, 35));
  EXPECT_EQ(page->Button(7000)->text(), "开始录制");
  EXPECT_EQ(page->Button(7001)->geometry(), QRect(284, 109, 200, 29));
  EXPECT_EQ(page->Button(7001)->text(), "记录延时");
  EXPECT_EQ(page->Button(7002)->geometry(), QRect(284, 237, 76, 28));
  EXPECT_EQ(page->Button(7002)->text(), "重复");
  EXPECT_EQ(page->repeatCountEdit()->geometry(), QRect(326, 275, 45, 16));
}

// Four asks in all: " 游戏 ", which is trimmed; "游戏", which then collides; "办公"; and a fourth with
// an empty queue, which cancels. Only the collision raises a tip, and the button keeps the last
// set that was added.
TEST_F(MacroManagerTest, SetsGetTrimmedUniqueNamesAndBecomeCurrent) {
  Open();
  EXPECT_EQ(SetButtonText(), "");
  AddSet(" 游戏 ");
  EXPECT_EQ(SetButtonText(), "游戏");
  EXPECT_EQ(sets_.UserSets().size(), 1u);

  // Default answers: the duplicate-name tip is closed.
  TipAnswers tips;
  AddSet("游戏");
  EXPECT_EQ(tips.texts, std::vector<QString>{Utf8(km::kSetNameExists)});
  EXPECT_EQ(sets_.UserSets().size(), 1u);
  EXPECT_EQ(SetButtonText(), "游戏");

  AddSet("办公");
  EXPECT_EQ(SetButtonText(), "办公");
  Choose(Utf8(km::kAddSetMenuText));  // the name dialog cancelled
  EXPECT_EQ(asked_, 4);
  EXPECT_EQ(prompts_, std::vector<std::string>(4, "宏定义集名称："));
  EXPECT_EQ(sets_.UserSets().size(), 2u);
  EXPECT_EQ(tips.texts.size(), 1u);
}

// No setNameAsker here, so the manager opens its real modal name dialog. The reply types a padded
// name and confirms it, and the set takes the trimmed name.
TEST_F(MacroManagerTest, TheNameDialogAsksForTheNameUnlessReplaced) {
  manager_ = std::make_unique<CDlgMarcoManager>(sets_, db_, [this] { return now_; }, 0);
  manager_->show();
  QString typedInto;
  AnswerNameDialog([&](CDlgMarcoCreate& dialog) {
    typedInto = dialog.objectName();
    Type(dialog.nameEdit(), "  宏集  ");
    dialog.Button(CDlgMarcoCreate::kConfirm)->click();
  });
  Choose(Utf8(km::kAddSetMenuText));
  EXPECT_EQ(typedInto, "macroNameDialog");
  EXPECT_EQ(SetButtonText(), "宏集");
}

// The manager and its name dialog say what they are, and the set menu speaks the chosen language
// on the window's dark look, in either language.
TEST_F(MacroManagerTest, TitlesPromptsAndTheSetMenuSpeakTheChosenLanguage) {
  // Per language: the manager's title, the name dialog's title, the two prompts, and the menu's
  // two command entries.
  struct Case {
    kzgui::Language language;
    const char* managerTitle;
    const char* nameTitle;
    const char* setPrompt;
    const char* macroPrompt;
    std::vector<QString> menu;
  } cases[] = {
      {kzgui::Language::kChinese, "宏管理", "名称", "宏定义集名称：", "宏名称：",
       {"[+] 添加宏定义集", "[X] 删除宏定义集"}},
      {kzgui::Language::kEnglish, "Macro manager", "Name", "Macro set name:", "Macro name:",
       {"[+] Add macro set", "[X] Delete macro set"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.managerTitle);
    // The language is installed before that case's manager is built.
    ASSERT_TRUE(kzgui::InstallLanguage(c.language));
    // Replacing the pointer destroys the previous case's manager first.
    manager_ = std::make_unique<CDlgMarcoManager>(sets_, db_, [this] { return now_; }, 0);
    manager_->show();
    EXPECT_EQ(manager_->windowTitle(), Utf8(c.managerTitle));
    auto* title = manager_->findChild<QLabel*>("title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), Utf8(c.managerTitle));
    EXPECT_TRUE(title->isVisible());

    // The real name dialog, once for a set and once for a macro of it.
    std::vector<std::pair<QString, QString>> asked;  // title, prompt
    // Each call schedules exactly one reply, so it must come just before the action that opens the
    // dialog. `asked` is captured by reference; that holds because the reply runs inside the modal
    // loop, within this scope.
    const auto answer = [&](const char* name) {
      AnswerNameDialog([&asked, name](CDlgMarcoCreate& dialog) {
        auto* dialogTitle = dialog.findChild<QLabel*>("title");
        asked.emplace_back(dialog.windowTitle(), dialog.promptLabel()->text());
        EXPECT_TRUE(dialogTitle && dialogTitle->text() == dialog.windowTitle() && dialogTitle->isVisible());
        EXPECT_TRUE(dialog.promptLabel()->isVisible());
        Type(dialog.nameEdit(), Utf8(name));
        dialog.Button(CDlgMarcoCreate::kConfirm)->click();
      });
    };
    // The title and the prompt double as names, which gives each language a set and a macro of its
    // own. Names must be unique per user, and the two languages' strings differ.
    answer(c.managerTitle);  // a set of its own for each language
    Choose(c.menu[0]);
    answer(c.macroPrompt);
    manager_->Button(CDlgMarcoManager::kNewMacro)->click();
    EXPECT_EQ(asked, (std::vector<std::pair<QString, QString>>{{Utf8(c.nameTitle), Utf8(c.setPrompt)},
                                                                {Utf8(c.nameTitle), Utf8(c.macroPrompt)}}));
    const std::vector<QString> texts = MenuTexts();
    // The commands are the menu's last two entries; the sets created so far come before them.
    EXPECT_EQ(std::vector<QString>(texts.end() - 2, texts.end()), c.menu);

    // The menu's face: the window's panel colour and text, not the desktop's light menu.
    QMenu* menu = manager_->BuildSetMenu();
    // Polishing and sizing let grab() render the menu without showing it. The pixel is taken at
    // mid-width, two pixels from the top.
    menu->ensurePolished();
    menu->adjustSize();
    const QImage face = menu->grab().toImage();
    EXPECT_EQ(face.pixelColor(face.width() / 2, 2), kzgui::kit::Theme::PanelRaised());
  }
  // Chinese is put back so later tests that compare Chinese captions see it.
  kzgui::InstallLanguage(kzgui::Language::kChinese);
}

// Two sets for this user and one for another user. The set IDs go into the manager's constructor,
// the delete entry's state and RunSetMenuCommand.
TEST_F(MacroManagerTest, SetMenuListsThisUsersSetsThenTheTwoCommands) {
  ASSERT_EQ(sets_.CreateSet("甲"), km::NameResult::kAdded);
  ASSERT_EQ(sets_.CreateSet("乙"), km::NameResult::kAdded);
  km::MacroSets other(db_, "someone else");
  ASSERT_EQ(other.CreateSet("丙"), km::NameResult::kAdded);
  const QString add = Utf8(km::kAddSetMenuText), remove = Utf8(km::kDeleteSetMenuText);

  // Another user's set is not this user's to start with either.
  Open(other.CurrentSetId());
  EXPECT_EQ(SetButtonText(), "");
  EXPECT_EQ(MenuTexts(), (std::vector<QString>{"甲", "乙", "---", add, remove}));
  // Delete is the last entry; it stays disabled while no set is current.
  EXPECT_FALSE(manager_->SetMenu()->actions().back()->isEnabled()) << "nothing to delete before a set is picked";

  // The set button's menu hands the chosen entry back once it has closed.
  manager_->Button(CDlgMarcoManager::kSetButton)->click();
  QMenu* shown = manager_->SetMenu();
  ASSERT_TRUE(shown && shown->isVisible());
  // Entry 1 is "乙", following the order checked above. The choice takes effect only after the menu
  // hides and pending events run.
  shown->actions().at(1)->trigger();
  EXPECT_EQ(SetButtonText(), "");
  shown->hide();
  QCoreApplication::processEvents();
  EXPECT_EQ(SetButtonText(), "乙");
  EXPECT_EQ(sets_.CurrentSetName(), "乙");
  for (QAction* action : manager_->BuildSetMenu()->actions())
    EXPECT_EQ(action->isChecked(), action->text() == "乙") << action->text().toStdString();
  EXPECT_TRUE(manager_->SetMenu()->actions().back()->isEnabled());

  // Only the menu's own entries act: a bare set ID, as an entry might once have carried, is none.
  manager_->RunSetMenuCommand(QVariant::fromValue<qlonglong>(other.CurrentSetId()));
  manager_->RunSetMenuCommand(QVariant());
  EXPECT_EQ(sets_.CurrentSetName(), "乙");

  km::MacroSets fresh(db_, "新用户");
  Open(0, &fresh);
  // A user with no sets gets only the two commands.
  EXPECT_EQ(MenuTexts(), (std::vector<QString>{add, remove})) << "no separator without sets";
}

TEST_F(MacroManagerTest, DeletingASetOrAMacroNeedsAConfirmation) {
  ASSERT_EQ(sets_.CreateSet("甲"), km::NameResult::kAdded);
  ASSERT_EQ(sets_.CreateMacro("a"), km::NameResult::kAdded);
  ASSERT_EQ(sets_.CreateMacro("b"), km::NameResult::kAdded);
  Open(sets_.CurrentSetId());
  EXPECT_EQ(Rows(), (std::vector<QString>{"a", "b"}));

  {
    // With no row selected, delete asks nothing.
    TipAnswers tips;
    manager_->Button(CDlgMarcoManager::kDeleteMacro)->click();
    EXPECT_TRUE(tips.texts.empty()) << "no row selected: nothing to confirm";
  }
  // Clicking "b" also opens it on the page, which is why the page must drop it once it is deleted.
  ClickRow("b");
  {
    // The first delete is dismissed and leaves both rows; the second is confirmed and removes "b".
    // Both show the same confirmation text.
    TipAnswers tips({CDlgTIp::kClosed, CDlgTIp::kOk});
    manager_->Button(CDlgMarcoManager::kDeleteMacro)->click();
    EXPECT_EQ(Rows(), (std::vector<QString>{"a", "b"}));
    manager_->Button(CDlgMarcoManager::kDeleteMacro)->click();
    EXPECT_EQ(tips.texts, std::vector<QString>(2, Utf8(km::kConfirmDeleteMacro)));
    EXPECT_EQ(Rows(), std::vector<QString>{"a"});
    EXPECT_EQ(manager_->Page()->Macro().MacroId(), 0) << "the deleted macro is no longer open";
  }

  ClickRow("a");
  {
    // A dismissed set deletion changes nothing: same set, same rows, same count.
    TipAnswers tips({CDlgTIp::kClosed});
    Choose(Utf8(km::kDeleteSetMenuText));
    EXPECT_EQ(tips.texts, std::vector<QString>{Utf8(km::kConfirmDeleteSet)});
    EXPECT_EQ(SetButtonText(), "甲");
    EXPECT_EQ(Rows(), std::vector<QString>{"a"});
    EXPECT_EQ(sets_.UserSets().size(), 1u);
  }
  {
    // A confirmed set deletion clears the button, the list, the store and the page.
    TipAnswers tips({CDlgTIp::kOk});
    Choose(Utf8(km::kDeleteSetMenuText));
    EXPECT_EQ(tips.texts.size(), 1u);
    EXPECT_EQ(SetButtonText(), "");
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(sets_.UserSets().empty());
    EXPECT_EQ(manager_->Page()->Macro().MacroId(), 0);
  }
}

// Without a current set, the name is never asked for. "copy" stays queued, and the set menu pops
// up below the button instead.
TEST_F(MacroManagerTest, NewMacroWithoutASetAsksToPickOneAndOpensTheSetMenu) {
  Open();
  TipAnswers tips;
  NewMacro("copy");
  EXPECT_EQ(tips.texts, std::vector<QString>{Utf8(km::kPickMacroSetFirst)});
  EXPECT_EQ(asked_, 0) << "no name is asked for without a set";
  QMenu* menu = manager_->SetMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  const QWidget* setButton = manager_->Button(CDlgMarcoManager::kSetButton);
  EXPECT_EQ(menu->pos(), setButton->mapToGlobal(QPoint(0, setButton->height()))) << "just below the set button";
  // The menu is hidden by hand, so the manager's popup does not outlive the test.
  menu->hide();
  EXPECT_TRUE(Rows().empty());
}

// " alpha " is trimmed, and the rows come out sorted, so alpha comes before zeta even though it
// was created second.
TEST_F(MacroManagerTest, MacrosAreListedByNameAndTheClickedOneIsOpened) {
  Open();
  AddSet("甲");
  const long long firstSet = sets_.CurrentSetId();
  NewMacro("zeta");
  NewMacro(" alpha ");
  EXPECT_EQ(Rows(), (std::vector<QString>{"alpha", "zeta"}));
  EXPECT_EQ(SelectedRow(), "alpha") << "a new macro is selected and opened";
  const km::OpenMacro& open = manager_->Page()->Macro();
  ASSERT_TRUE(sets_.FindMacro("alpha"));
  EXPECT_EQ(open.MacroId(), sets_.FindMacro("alpha")->id);

  // Both later tips are the name collision. "zeta" repeats in the same set and "alpha" in the new
  // set 乙, so macro names are unique across all of a user's sets.
  TipAnswers tips;
  NewMacro("zeta");
  AddSet("乙");
  NewMacro("alpha");  // names are the user's, across sets
  EXPECT_EQ(tips.texts, std::vector<QString>(2, Utf8(km::kMacroNameExists)));
  // 乙 is now current and has no macros, and the page dropped the macro it had open from 甲.
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(open.MacroId(), 0) << "the page keeps no macro of a set no longer shown";

  Choose("甲");
  // The row is written straight into the table: two events, 65 being kA, a repeat count of 9 and
  // repeat on. Clicking the row must therefore read them back from the database.
  const long long zeta = sets_.FindMacro("zeta")->id;
  ASSERT_TRUE(db_.Execute("update macro_set_detail2 set macro_value=?, macro_repeat=9, repeat_sel=1 where ID=?",
                          {std::string("65,1,0;65,0,0;"), zeta}));
  ClickRow("zeta");
  EXPECT_EQ(open.MacroId(), zeta);
  EXPECT_EQ(open.SetId(), firstSet);
  EXPECT_EQ(open.SetGuid(), sets_.CurrentSetGuid());
  EXPECT_EQ(SelectedRow(), "zeta");
  EXPECT_EQ(manager_->Page()->eventList()->topLevelItemCount(), 2);
  EXPECT_EQ(manager_->Page()->repeatCountEdit()->text(), "9");
  EXPECT_TRUE(manager_->Page()->Button(CDlgMacroSet::kRepeat)->isChecked());
}

// Repeat starts off for a new macro, so the click stores 1. Save writes it and accepts the dialog
// at once.
TEST_F(MacroManagerTest, SaveAcceptsAtOnceAndCloseRejectsYetKeepsTheEditsWhenItGoes) {
  ASSERT_EQ(sets_.CreateSet("甲"), km::NameResult::kAdded);
  long long macro = 0;
  ASSERT_EQ(sets_.CreateMacro("m", &macro), km::NameResult::kAdded);
  const long long set = sets_.CurrentSetId();

  Open(set);
  ClickRow("m");
  manager_->Page()->Button(CDlgMacroSet::kRepeat)->click();
  manager_->Button(CDlgMarcoManager::kSave)->click();
  EXPECT_EQ(manager_->result(), QDialog::Accepted);
  EXPECT_FALSE(manager_->isVisible());
  EXPECT_EQ(StoredNumber("repeat_sel", macro), 1) << "saved before the manager goes";

  // Each close rejects, yet the toggle is still written once the manager is destroyed, so the
  // stored value flips. For example, before = 1 ends as 0, and the next pass starts from 0 and
  // ends as 1.
  for (int close : {CDlgMarcoManager::kClose, CDlgMarcoManager::kCloseX}) {
    const long long before = StoredNumber("repeat_sel", macro);
    Open(set);
    ClickRow("m");
    manager_->Page()->Button(CDlgMacroSet::kRepeat)->click();
    manager_->Button(close)->click();
    EXPECT_EQ(manager_->result(), QDialog::Rejected) << close;
    manager_.reset();
    EXPECT_EQ(StoredNumber("repeat_sel", macro), 1 - before) << close;
  }
}

// ---------------------------------------------------------------------------------------------
// The editing page

// The page inside a dialog of its own with a Return shortcut and a default button: keys the page
// let through would close the dialog, press the button or trigger the shortcut.
class MacroSetPageTest : public kztest::ModelFixture {
 protected:
  // Virtual-key codes the page records for the Qt keys used here; kA and kEnter appear as 65 and
  // 13 in the stored text.
  static constexpr int kShift = 0xA0, kTab = 0x09, kEscape = 0x1B, kEnter = 0x0D, kA = 0x41;

  // One set with two macros. The clock starts 100 hours after its epoch, and each Key adds its gap
  // to it.
  void SetUp() override {
    ModelFixture::SetUp();
    ASSERT_EQ(sets_.CreateSet("键盘"), km::NameResult::kAdded);
    ASSERT_EQ(sets_.CreateMacro("m1", &first_), km::NameResult::kAdded);
    ASSERT_EQ(sets_.CreateMacro("m2", &second_), km::NameResult::kAdded);
    now_ = TimePoint(std::chrono::hours(100));

    host_ = std::make_unique<QDialog>();
    // The dialog is 40 px taller than the page, which leaves a strip below the page for the
    // default button.
    host_->resize(CDlgMacroSet::kWidth, CDlgMacroSet::kHeight + 40);
    auto* button = new QPushButton("OK", host_.get());
    button->setGeometry(10, CDlgMacroSet::kHeight + 5, 80, 30);
    button->setDefault(true);
    // The default button and the Return shortcut both count into hostReactions_, so any key that
    // slips past the page shows up there.
    QObject::connect(button, &QPushButton::clicked, [this] { ++hostReactions_; });
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Return), host_.get());
    QObject::connect(shortcut, &QShortcut::activated, [this] { ++hostReactions_; });
    page_ = new CDlgMacroSet(db_, [this] { return now_; }, host_.get());
    host_->show();
    host_->activateWindow();
    // The host must be active so the page has keyboard focus; Key asserts it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(host_.get()));
  }
  void TearDown() override {
    // Destroying the host destroys the page inside it, which writes the open macro while the
    // database is still up.
    host_.reset();
    ModelFixture::TearDown();
  }

  // Opens the macro under the current set's ID and GUID.
  void Open(long long macroId) { page_->LoadMacro(macroId, sets_.CurrentSetId(), sets_.CurrentSetGuid()); }
  void Click(int id) { page_->Button(id)->click(); }
  void Start() {
    Click(CDlgMacroSet::kRecord);
    // Fails the test if the record button did not start recording.
    ASSERT_TRUE(page_->Recording());
  }

  // One key event, `afterMs` after the previous one by the clock, as the window system hands it
  // to the focus widget: a press first goes through the shortcut check. `stamp` is the event's
  // own time (0: none).
  void Key(QEvent::Type type, Qt::Key key, int afterMs, ulong stamp = 0, bool autoRepeat = false) {
    // The clock moves before the event is sent, so the page reads the new time while handling it.
    now_ += milliseconds(afterMs);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_EQ(focus, page_) << "the keyboard stays with the page";
    // If a shortcut consumes the press, the event never reaches the page, as with real input; a
    // page that lets Return through would then bump hostReactions_.
    if (type == QEvent::KeyPress && qt_sendShortcutOverrideEvent(focus, stamp, key, Qt::NoModifier, {}, autoRepeat))
      return;
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    // A timestamp of 0 means none; the delay test shows the page then falls back to the clock.
    event.setTimestamp(stamp);
    QApplication::sendEvent(focus, &event);
  }
  void Press(Qt::Key key, int afterMs = 0, ulong stamp = 0) { Key(QEvent::KeyPress, key, afterMs, stamp); }
  void Release(Qt::Key key, int afterMs = 0, ulong stamp = 0) { Key(QEvent::KeyRelease, key, afterMs, stamp); }

  const std::vector<km::MacroEvent>& Events() const { return page_->Macro().Events(); }
  // The list's rows must be the open macro's events, in the core's words.
  void ExpectListShowsTheEvents() {
    QTreeWidget* list = page_->eventList();
    ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(Events().size()));
    for (size_t i = 0; i < Events().size(); ++i) {
      const QTreeWidgetItem* row = list->topLevelItem(static_cast<int>(i));
      EXPECT_EQ(row->text(0).toStdString(), km::MacroEventTypeText(Events()[i])) << i;
      EXPECT_EQ(row->text(1).toStdString(), km::MacroEventValueText(Events()[i])) << i;
    }
  }
  // Empty if the row has no stored value.
  std::string StoredValue(long long macroId) {
    kz::store::Recordset rs(db_);
    EXPECT_TRUE(rs.Open("select macro_value from macro_set_detail2 where ID=?", {macroId}));
    std::string value;
    rs.GetFieldValue(0, value);
    return value;
  }
  long long StoredNumber(const char* column, long long macroId) {
    kz::store::Recordset rs(db_);
    EXPECT_TRUE(rs.Open(std::string("select ") + column + " from macro_set_detail2 where ID=?", {macroId}));
    long long value = -1;
    rs.GetFieldValue(0, value);
    return value;
  }

  km::MacroSets sets_{db_, "CommonUser"};
  long long first_ = 0, second_ = 0;
  TimePoint now_{};
  std::unique_ptr<QDialog> host_;
  CDlgMacroSet* page_ = nullptr;
  int hostReactions_ = 0;
};

TEST_F(MacroSetPageTest, FourKeyStrokesWithTheDelayToggleGiveTheirEventsAndPauses) {
  Open(first_);
  Click(CDlgMacroSet::kDelay);
  Start();
  EXPECT_EQ(page_->Button(CDlgMacroSet::kRecord)->text(), "停止录制");
  Press(Qt::Key_Shift);            // the first event: no pause before it
  Press(Qt::Key_Tab, 10);          // 10 ms: too short to record
  Release(Qt::Key_Tab, 30);        // 30 ms
  Release(Qt::Key_Shift, 25, 5000);  // the first stamped event starts on the clock: 25 ms
  Press(Qt::Key_Escape, 400, 5015);  // handled late, but it happened 15 ms later
  Release(Qt::Key_Escape, 0, 5100);  // 85 ms
  Press(Qt::Key_Return, 0, 5121);    // 21 ms: just over the threshold
  Release(Qt::Key_Return, 0, 5141);  // 20 ms: not over it
  // Gaps over 20 ms set the earlier event's delay and add a pause row with the same value. Trace:
  // Tab press +10 gives nothing, Tab release +30 gives {kTab,1,30} and a pause, and Shift release
  // +25 on the clock (the first stamped event) gives {kTab,0,25}. Escape press at stamp 5015 is 15
  // after 5000, too short, so Shift's delay stays 0. Stamps 5100 and 5121 give 85 and 21, and 5141
  // gives 20, below the cut.
  EXPECT_EQ(Events(), (std::vector<km::MacroEvent>{{kShift, 1, 0},
                                                   {kTab, 1, 30},
                                                   {0, 0, 30},
                                                   {kTab, 0, 25},
                                                   {0, 0, 25},
                                                   {kShift, 0, 0},
                                                   {kEscape, 1, 85},
                                                   {0, 0, 85},
                                                   {kEscape, 0, 21},
                                                   {0, 0, 21},
                                                   {kEnter, 1, 0},
                                                   {kEnter, 0, 0}}));
  ExpectListShowsTheEvents();
  // While recording, the page keeps Escape and Return from the host.
  EXPECT_TRUE(host_->isVisible()) << "Escape did not close the dialog around the page";
  EXPECT_EQ(hostReactions_, 0) << "Enter reached neither the default button nor the shortcut";
}

TEST_F(MacroSetPageTest, HeldKeysRepeatTheirPressOnlyAndOtherKeysOrFocusRecordNothing) {
  Open(first_);
  Start();
  Press(Qt::Key_A);
  // The delay toggle is off here, so the 30 ms gaps add no pause rows. Repeat releases are
  // dropped, while repeat presses are kept.
  Key(QEvent::KeyRelease, Qt::Key_A, 30, 0, true);  // a window system's release before each repeat
  Key(QEvent::KeyPress, Qt::Key_A, 0, 0, true);
  Key(QEvent::KeyRelease, Qt::Key_A, 30, 0, true);
  Key(QEvent::KeyPress, Qt::Key_A, 0, 0, true);
  ASSERT_EQ(kzgui::VirtualKeyOfQtKey(Qt::Key_Launch0, Qt::NoModifier), 0);
  // A key with no virtual-key code records nothing.
  Press(Qt::Key_Launch0);  // a key without a virtual-key code
  Release(Qt::Key_A);
  EXPECT_EQ(Events(), (std::vector<km::MacroEvent>{{kA, 1, 0}, {kA, 1, 0}, {kA, 1, 0}, {kA, 0, 0}}));

  // Typing into the count field while recording edits the count, not the macro.
  page_->repeatCountEdit()->setFocus();
  QTest::keyClicks(page_->repeatCountEdit(), "7");
  EXPECT_EQ(Events().size(), 4u);
  Click(CDlgMacroSet::kRecord);
  EXPECT_FALSE(page_->Recording());
  // Focus goes back to the page so the press reaches it; it records nothing because recording has
  // stopped.
  page_->setFocus();
  Press(Qt::Key_A);
  EXPECT_EQ(Events().size(), 4u) << "nothing is recorded once stopped";
}

TEST_F(MacroSetPageTest, ASecondRecordingReplacesTheEvents) {
  Open(first_);
  Click(CDlgMacroSet::kDelay);
  Start();
  Press(Qt::Key_A);
  // With delays on, the three events are the press, a 100 ms pause and the release.
  Release(Qt::Key_A, 100);
  ASSERT_EQ(Events().size(), 3u);
  Click(CDlgMacroSet::kRecord);
  EXPECT_EQ(page_->Button(CDlgMacroSet::kRecord)->text(), "开始录制");
  Start();
  // Starting again empties both the events and the list.
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(page_->eventList()->topLevelItemCount(), 0);
  Press(Qt::Key_Tab, 5000);  // the first event of the new recording: no pause however late
  EXPECT_EQ(Events(), (std::vector<km::MacroEvent>{{kTab, 1, 0}}));
  ExpectListShowsTheEvents();
}

TEST_F(MacroSetPageTest, StartWithoutAMacroAsksToPickASetFirst) {
  // No macro is open on the page, so record only shows the tip.
  TipAnswers tips;
  Click(CDlgMacroSet::kRecord);
  EXPECT_EQ(tips.texts, std::vector<QString>{Utf8(km::kPickMacroSetFirst)});
  EXPECT_FALSE(page_->Recording());
  EXPECT_EQ(page_->Button(CDlgMacroSet::kRecord)->text(), "开始录制");
}

TEST_F(MacroSetPageTest, TheSixtyFirstKeyRowIsDroppedAndTheListFollowsToTheEnd) {
  Open(first_);
  Start();
  // The answers are set up before the keys, because the limit's tip can open during the key loop.
  TipAnswers tips({CDlgTIp::kOk});
  // 61 alternating events with no delay toggle, so no pause rows. i runs from 0 to 60 and ends on
  // a press, yet the last event kept is a release, so that final press is the one dropped.
  for (int i = 0; i < 61; ++i) Key(i % 2 ? QEvent::KeyRelease : QEvent::KeyPress, Qt::Key_A, 30);
  // The limit ends the recording and says so, once.
  EXPECT_FALSE(page_->Recording());
  EXPECT_EQ(page_->Button(CDlgMacroSet::kRecord)->text(), "开始录制");
  // Recording has already stopped; the tip may come later, so the test waits up to 5 s for it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tips.texts.empty(); }, 5000));
  EXPECT_EQ(tips.texts, std::vector<QString>{Utf8(km::kRecordingLimitReached)});
  EXPECT_EQ(km::KeyEventCount(Events()), km::kMaxMacroKeyEvents);
  EXPECT_EQ(Events().back(), (km::MacroEvent{kA, 0, 0}));
  ExpectListShowsTheEvents();
  QTreeWidget* list = page_->eventList();
  const QTreeWidgetItem* last = list->topLevelItem(list->topLevelItemCount() - 1);
  // The list has scrolled to its last row.
  EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(last))) << "the newest row is in view";
  EXPECT_GT(list->verticalScrollBar()->value(), 0);
}

TEST_F(MacroSetPageTest, AMacroOpenedWhileRecordingTakesTheLaterKeys) {
  Open(first_);
  Start();
  Press(Qt::Key_A);
  // Opening another macro while recording first writes the first one, which holds only the A
  // press, then keeps recording into the second.
  Open(second_);
  EXPECT_TRUE(page_->Recording());
  EXPECT_EQ(StoredValue(first_), "65,1,0;") << "the first macro was saved before the second opened";
  EXPECT_EQ(page_->eventList()->topLevelItemCount(), 0);
  Release(Qt::Key_A);
  // The second macro starts with the release of the key pressed under the first.
  EXPECT_EQ(Events(), (std::vector<km::MacroEvent>{{kA, 0, 0}}));
  ExpectListShowsTheEvents();
}

// A refused count shows the tip and puts the last accepted value back. Empty input is not refused
// and keeps 255.
TEST_F(MacroSetPageTest, RepeatCountsOutsideOneTo255AreRefusedWithTheMessage) {
  Open(first_);
  struct Case {
    const char* typed;
    bool refused;
    const char* shown;
  } cases[] = {{"12", false, "12"}, {"0", true, "12"},   {"256", true, "12"},
               {"255", false, "255"}, {"", false, "255"}, {"1", false, "1"}};
  kzgui::kit::NumberEdit* field = page_->repeatCountEdit();
  for (const Case& c : cases) {
    TipAnswers tips;
    field->setFocus();
    // Selecting all and deleting clears the field before each value is typed.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, c.typed);
    // The keypad's Enter: the fixture's Return shortcut would take Return from the field.
    QTest::keyClick(field, Qt::Key_Enter);
    EXPECT_EQ(tips.texts, c.refused ? std::vector<QString>{Utf8(km::kRepeatRangeMessage)} : std::vector<QString>{})
        << c.typed;
    EXPECT_EQ(field->text(), c.shown) << c.typed;
    EXPECT_EQ(page_->Macro().RepeatCount(), QString(c.shown).toInt()) << c.typed;
  }
}

TEST_F(MacroSetPageTest, ClosingThePageSavesTheRecordingAndHowOftenItPlays) {
  Open(first_);
  // Delays on and repeat on, so both the pauses and repeat_sel = 1 are stored.
  Click(CDlgMacroSet::kDelay);
  Click(CDlgMacroSet::kRepeat);
  kzgui::kit::NumberEdit* field = page_->repeatCountEdit();
  field->setFocus();
  field->selectAll();
  // The text is selected, so "7" replaces it; the keypad's Enter then commits it.
  QTest::keyClicks(field, "7");
  QTest::keyClick(field, Qt::Key_Enter);
  EXPECT_EQ(page_->Macro().RepeatCount(), 7);
  Start();
  Press(Qt::Key_A);
  // Release +50 gives a pause of 50 after the press; the Return press +5 is under the cut, so the
  // release keeps a delay of 0.
  Release(Qt::Key_A, 50);
  Press(Qt::Key_Return, 5);
  const std::vector<km::MacroEvent> recorded = Events();
  ASSERT_EQ(recorded, (std::vector<km::MacroEvent>{{kA, 1, 50}, {0, 0, 50}, {kA, 0, 0}, {kEnter, 1, 0}}));
  EXPECT_EQ(StoredValue(first_), "") << "nothing is written while the page is open";

  // Destroying the host closes the page, which is when the recording and the repeat settings get
  // written.
  host_.reset();
  EXPECT_EQ(StoredValue(first_), km::FormatMacroValue(recorded));
  // The same four events, as the stored value text.
  EXPECT_EQ(StoredValue(first_), "65,1,50;0,0,50;65,0,0;13,1,0;");
  EXPECT_EQ(StoredNumber("macro_repeat", first_), 7);
  EXPECT_EQ(StoredNumber("repeat_sel", first_), 1);
  EXPECT_EQ(StoredValue(second_), "") << "only the open macro is written";
}

}  // namespace

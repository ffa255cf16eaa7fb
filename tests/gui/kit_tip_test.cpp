// The message tip's answers: OK, close, a second request while open, closing it from elsewhere,
// and losing its parent while open. Actions run from inside the tip's own modal loop.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "gui/kit/cdlg_base.h"
#include "gui/kit/cdlg_tip.h"
#include "gui/kit/skin_button.h"

namespace {

using kzgui::kit::CDlgBase;
using kzgui::kit::CDlgTIp;

// Runs `action` once the tip opened by the next Show() is in its modal loop.
void WhenOpen(std::function<void(CDlgTIp&)> action) {
  // A zero-delay timer fires only once an event loop runs, which first happens inside the modal
  // loop of the Show() called right after. action is copied in because WhenOpen returns long
  // before the timer fires.
  QTimer::singleShot(0, [action] {
    CDlgTIp* tip = CDlgTIp::Current();
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(tip->isVisible());
    action(*tip);
  });
}

// For each case the answer runs inside the open tip: OK gives 1, while the close button and Escape
// give 2. After every answer Current() is null again.
TEST(MessageTipTest, AnswersOkWithOneAndCloseWithTwo) {
  struct Case {
    const char* name;
    std::function<void(CDlgTIp&)> answer;
    int result;
  } cases[] = {
      {"ok button", [](CDlgTIp& t) { QTest::mouseClick(t.okButton(), Qt::LeftButton); }, 1},
      {"close button", [](CDlgTIp& t) { QTest::mouseClick(t.closeButton(), Qt::LeftButton); }, 2},
      {"escape", [](CDlgTIp& t) { QTest::keyClick(&t, Qt::Key_Escape); }, 2},
  };
  for (const Case& c : cases) {
    QString shown;
    // Capturing by reference works here because Show() below does not return until this lambda has
    // run and the tip has closed.
    WhenOpen([&](CDlgTIp& tip) {
      shown = tip.text();
      c.answer(tip);
    });
    EXPECT_EQ(CDlgTIp::Show(nullptr, QStringLiteral("确认恢复出厂设置吗？")), c.result) << c.name;
    EXPECT_EQ(shown, QStringLiteral("确认恢复出厂设置吗？")) << c.name;
    EXPECT_EQ(CDlgTIp::Current(), nullptr) << c.name;
  }
}

TEST(MessageTipTest, SecondRequestReplacesTheTextAndReturnsZero) {
  int second = -1;
  QString textAfter;
  WhenOpen([&](CDlgTIp& tip) {
    // A Show() while a tip is open returns 0 at once, without a loop of its own, and the open tip
    // takes over the new text.
    second = CDlgTIp::Show(nullptr, QStringLiteral("成功！"));
    textAfter = tip.text();
    EXPECT_EQ(CDlgTIp::Current(), &tip);  // still the one tip, not a second window
    QTest::mouseClick(tip.okButton(), Qt::LeftButton);
  });
  // The outer Show() still returns the first tip's own answer, 1 for its OK.
  EXPECT_EQ(CDlgTIp::Show(nullptr, QStringLiteral("失败，设备可能未接入电脑!")), 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(textAfter, QStringLiteral("成功！"));
  // With the tip gone, the next request opens a tip of its own again.
  WhenOpen([](CDlgTIp& tip) { QTest::mouseClick(tip.closeButton(), Qt::LeftButton); });
  EXPECT_EQ(CDlgTIp::Show(nullptr, QStringLiteral("x")), 2);
}

TEST(MessageTipTest, PagesOpenAndCloseTheTipAsIfOkWerePressed) {
  CDlgBase page;
  bool closed = false;
  // CloseOpen() closes the open tip with OK's answer and reports true; below, with no tip open, it
  // reports false.
  WhenOpen([&](CDlgTIp&) { closed = CDlgTIp::CloseOpen(); });
  EXPECT_EQ(page.MessageTip(QStringLiteral("确认恢复出厂设置吗？")), 1);
  EXPECT_TRUE(closed);

  WhenOpen([&](CDlgTIp&) {
    // A nested request from the page gets 0, the same as a second Show(). CloseTip() then ends the
    // open tip with 1.
    EXPECT_EQ(page.MessageTip(QStringLiteral("again")), 0);
    page.CloseTip();
  });
  EXPECT_EQ(page.MessageTip(QStringLiteral("first")), 1);

  EXPECT_FALSE(CDlgTIp::CloseOpen());  // nothing open: nothing to close
  EXPECT_EQ(CDlgTIp::Current(), nullptr);
}

// Ask() hides OK and offers one button per choice. Each button is found by "choice" followed by
// its value, and Escape gives kClosed, the same as the cancel entry.
TEST(MessageTipTest, AQuestionAnswersWithTheChosenButtonAndEscapeCancels) {
  constexpr int kSave = 3, kDiscard = 4;
  struct Case {
    const char* name;
    std::function<void(CDlgTIp&)> answer;
    int result;
  } cases[] = {
      {"save", [](CDlgTIp& t) { QTest::mouseClick(t.findChild<QWidget*>("choice3"), Qt::LeftButton); }, kSave},
      {"discard", [](CDlgTIp& t) { QTest::mouseClick(t.findChild<QWidget*>("choice4"), Qt::LeftButton); }, kDiscard},
      {"cancel", [](CDlgTIp& t) { QTest::mouseClick(t.findChild<QWidget*>("choice2"), Qt::LeftButton); }, CDlgTIp::kClosed},
      {"escape", [](CDlgTIp& t) { QTest::keyClick(&t, Qt::Key_Escape); }, CDlgTIp::kClosed},
  };
  for (const Case& c : cases) {
    bool okHidden = false;
    WhenOpen([&](CDlgTIp& tip) {
      okHidden = tip.okButton()->isHidden();
      c.answer(tip);
    });
    EXPECT_EQ(CDlgTIp::Ask(nullptr, QStringLiteral("保存更改？"),
                           {{"保存", kSave}, {"放弃", kDiscard}, {"取消", CDlgTIp::kClosed}}),
              c.result)
        << c.name;
    EXPECT_TRUE(okHidden) << c.name;
    EXPECT_EQ(CDlgTIp::Current(), nullptr) << c.name;
  }
}

TEST(MessageTipTest, AnAddressTipCopiesTheAddressAndStaysOpenUntilOk) {
  // The clipboard is seeded first, so the later read proves that the copy button wrote to it.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  QString clipboard;
  bool openAfterCopy = false, apart = false;
  WhenOpen([&](CDlgTIp& tip) {
    auto* copy = tip.findChild<kzgui::kit::SkinButton*>("copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text(), "复制");
    // apart holds when the copy button's rectangle does not overlap OK's and OK is still showing.
    apart = !copy->geometry().intersects(tip.okButton()->geometry()) && tip.okButton()->isVisible();
    QTest::mouseClick(copy, Qt::LeftButton);
    clipboard = QGuiApplication::clipboard()->text();
    // This is checked right after the copy click: the same tip must still be current and visible.
    openAfterCopy = CDlgTIp::Current() == &tip && tip.isVisible();
    QTest::mouseClick(tip.okButton(), Qt::LeftButton);
  });
  EXPECT_EQ(CDlgTIp::ShowAddress(nullptr, QStringLiteral("请复制地址：http://a.example/x"),
                                 QStringLiteral("http://a.example/x")),
            CDlgTIp::kOk);
  EXPECT_EQ(clipboard, "http://a.example/x");
  EXPECT_TRUE(openAfterCopy) << "copying does not end the tip";
  EXPECT_TRUE(apart) << "the copy button sits beside OK";
}

TEST(MessageTipTest, TipDestroyedWithItsParentIsNotAnOk) {
  auto* parent = new QWidget;
  parent->show();
  // Deleting the parent during the tip's modal loop destroys the tip with it. Show() then returns
  // 0 instead of OK's 1, and Current() is cleared.
  WhenOpen([&](CDlgTIp&) { delete parent; });
  EXPECT_EQ(CDlgTIp::Show(parent, QStringLiteral("确认恢复出厂设置吗？")), 0);
  EXPECT_EQ(CDlgTIp::Current(), nullptr);
}

}  // namespace

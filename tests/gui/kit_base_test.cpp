// CDlgBase: Enter and Escape never close a page or dialog, the page-operation defaults, the shape
// rule, the background picture and dragging the window.
#include <gtest/gtest.h>

#include <QPainter>
#include <QRegion>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "gui/kit/cdlg_base.h"
#include "gui/kit/number_edit.h"

namespace {

using kzgui::kit::CDlgBase;
using kzgui::kit::NumberEdit;

// Escape, Return and Enter, the keys a dialog or page might take as a request to close; every test
// below sends all three and expects nothing to close.
const Qt::Key kClosingKeys[] = {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter};

// The keys are sent from a zero-delay timer, so they arrive while exec() runs its modal loop.
// done(7) then ends that loop with a value that neither accept (1) nor reject (0) gives, so a
// result of 7 shows that the keys did not end the dialog.
TEST(DlgBaseTest, EnterAndEscapeDoNotEndAModalDialog) {
  CDlgBase dialog;
  bool visibleAfterKeys = false;
  QTimer::singleShot(0, [&] {
    for (Qt::Key key : kClosingKeys) QTest::keyClick(&dialog, key);
    // This is read before done(7), because done() hides the dialog and a later check would prove
    // nothing.
    visibleAfterKeys = dialog.isVisible();
    dialog.done(7);
  });
  EXPECT_EQ(dialog.exec(), 7);
  EXPECT_TRUE(visibleAfterKeys);
}

TEST(DlgBaseTest, EnterAndEscapeDoNotHideAPageAndEnterStillFinishesAnEdit) {
  QWidget window;
  window.resize(400, 300);
  // Qt::Widget makes this CDlgBase a plain child page inside the window, not a top-level dialog.
  auto* page = new CDlgBase(&window, Qt::Widget);
  page->setGeometry(10, 10, 300, 200);
  auto* edit = new NumberEdit(200, 8200, page);
  edit->setGeometry(10, 10, 80, 24);
  QSignalSpy edited(edit, &NumberEdit::valueEdited);
  window.show();

  // selectAll() makes the typed text replace the starting value. 3200 lies inside the edit's
  // 200..8200 range, and Return must still commit it as exactly one valueEdited signal.
  edit->selectAll();
  QTest::keyClicks(edit, "3200");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(edited.count(), 1);
  EXPECT_EQ(edit->value(), 3200);
  // Each key goes both to the focused edit and to the page itself, so neither the control nor the
  // page may turn it into a hide.
  for (Qt::Key key : kClosingKeys) {
    QTest::keyClick(edit, key);
    QTest::keyClick(page, key);
  }
  EXPECT_TRUE(page->isVisible());
  EXPECT_TRUE(window.isVisible());
}

TEST(DlgBaseTest, PageOperationDefaultsReportSuccessAndChangeNothing) {
  CDlgBase page;
  EXPECT_TRUE(page.WriteToDevice());  // a page without device settings never fails an apply
  EXPECT_TRUE(page.LoadFromStore());  // ... nor asks for its defaults on load
  // These two return nothing; the calls only show that the base defaults run on a bare page.
  page.SaveToStore();
  page.ResetToDefaults();

  // A subclass that overrides only WriteToDevice: a call through the base reference reaches the
  // override (one count, false), while LoadFromStore keeps the base default of true.
  struct Counting : CDlgBase {
    int writes = 0;
    // The comma operator counts the call first and then yields false.
    bool WriteToDevice() override { return ++writes, false; }
  } counting;
  CDlgBase& asBase = counting;
  EXPECT_FALSE(asBase.WriteToDevice());
  EXPECT_EQ(counting.writes, 1);
  EXPECT_TRUE(asBase.LoadFromStore());
}

// The picture is white except for a dark block at x 5..14, y 2..7, one nearly white pixel at (0,0)
// and one black pixel at (19,9).
TEST(DlgBaseTest, OnlyPureWhitePixelsFallOutsideTheShape) {
  QImage shape(20, 10, QImage::Format_RGB32);
  shape.fill(Qt::white);
  for (int y = 2; y < 8; ++y)
    for (int x = 5; x < 15; ++x) shape.setPixel(x, y, qRgb(30, 30, 30));
  shape.setPixel(0, 0, qRgb(254, 255, 255));  // nearly white still belongs
  shape.setPixel(19, 9, qRgb(0, 0, 0));

  // The probes check the block's corners, the two single pixels, and white pixels just left of,
  // just right of and below the block.
  const QRegion region = CDlgBase::ShapeRegion(shape);
  EXPECT_TRUE(region.contains(QPoint(5, 2)));
  EXPECT_TRUE(region.contains(QPoint(14, 7)));
  EXPECT_TRUE(region.contains(QPoint(0, 0)));
  EXPECT_TRUE(region.contains(QPoint(19, 9)));
  EXPECT_FALSE(region.contains(QPoint(4, 2)));
  EXPECT_FALSE(region.contains(QPoint(15, 7)));
  EXPECT_FALSE(region.contains(QPoint(10, 9)));

  // A picture with an alpha channel is judged by its colour alone.
  QImage withAlpha(4, 1, QImage::Format_ARGB32);
  withAlpha.fill(qRgba(255, 255, 255, 255));
  withAlpha.setPixel(2, 0, qRgba(200, 0, 0, 255));
  // Only (2,0) differs from white, so the region is that single 1 by 1 square.
  EXPECT_EQ(CDlgBase::ShapeRegion(withAlpha), QRegion(2, 0, 1, 1));

  CDlgBase dialog;
  QImage allWhite(8, 8, QImage::Format_RGB32);
  allWhite.fill(Qt::white);
  dialog.setShape(QPixmap::fromImage(shape));
  EXPECT_FALSE(dialog.mask().isEmpty());
  // An all-white picture gives an empty region, and the dialog is then left with no mask at all.
  dialog.setShape(QPixmap::fromImage(allWhite));
  EXPECT_TRUE(dialog.mask().isEmpty());  // no shape rather than an invisible window
}

TEST(DlgBaseTest, BackgroundPictureSizesAndPaintsTheWidget) {
  QImage picture(120, 80, QImage::Format_RGB32);
  picture.fill(QColor(10, 200, 30));
  // The odd pixel sits in the last corner, so a colour match there shows the picture covers the
  // widget out to its final pixel.
  picture.setPixel(119, 79, qRgb(1, 2, 3));
  CDlgBase page(nullptr, Qt::Widget);
  page.setBackground(QPixmap::fromImage(picture));
  EXPECT_EQ(page.size(), QSize(120, 80));
  const QImage shown = page.grab().toImage();
  EXPECT_EQ(shown.pixelColor(5, 5), QColor(10, 200, 30));
  EXPECT_EQ(shown.pixelColor(119, 79), QColor(1, 2, 3));
}

TEST(DlgBaseTest, DragOnTheBackgroundMovesTheWindowButNotFromAControl) {
  CDlgBase dialog;
  dialog.setDragMovesWindow(true);
  dialog.setGeometry(100, 100, 300, 200);
  auto* edit = new NumberEdit(0, 255, &dialog);
  edit->setGeometry(200, 150, 60, 24);
  dialog.show();
  const QPoint start = dialog.pos();

  // sendEvent delivers each event at once without a real cursor. The global position comes from
  // mapToGlobal, so code that works in screen coordinates sees values that match the local ones.
  auto send = [](QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
    QMouseEvent event(type, local, target->mapToGlobal(local), Qt::LeftButton, buttons, {});
    QApplication::sendEvent(target, &event);
  };
  send(&dialog, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton);
  send(&dialog, QEvent::MouseMove, {70, 50}, Qt::LeftButton);
  send(&dialog, QEvent::MouseButtonRelease, {70, 50}, Qt::NoButton);
  // A press at (20,20) followed by a move to (70,50) with the button held shifts the dialog by the
  // difference, (50,30).
  EXPECT_EQ(dialog.pos(), start + QPoint(50, 30));

  const QPoint afterDrag = dialog.pos();
  // The same gesture on the child edit leaves the dialog where it was; a press on a control does
  // not start a drag.
  send(edit, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
  send(edit, QEvent::MouseMove, {40, 5}, Qt::LeftButton);
  send(edit, QEvent::MouseButtonRelease, {40, 5}, Qt::NoButton);
  EXPECT_EQ(dialog.pos(), afterDrag);
}

// Counts the hand-overs to the window system instead of making them; answers as a window system
// that can move windows.
class SystemMoveCounter : public CDlgBase {
 public:
  // Counts the calls to StartSystemMove.
  int systemMoves = 0;

 protected:
  // Returning true reports the move as handed over, so the dialog must not move itself; the
  // position check in every case depends on this.
  bool StartSystemMove() override {
    ++systemMoves;
    return true;
  }
};

TEST(DlgBaseTest, OnlyADragFromTheCaptionBandStartsAWindowMove) {
  struct Case {
    const char* what;
    QPoint press;
    QPoint moveTo;  // with the button held; the press point itself for a bare click
    int systemMoves;
  };
  // Only the last case both starts inside the caption band and travels far enough. The press at y
  // 120 lies below the band, and a 2 by 1 pixel move is shorter than the drag distance.
  const Case cases[] = {
      {"a click with no time between press and release", {20, 20}, {20, 20}, 0},
      {"a tremble shorter than the drag distance", {20, 20}, {22, 21}, 0},
      {"a drag from below the caption band", {20, 120}, {90, 160}, 0},
      {"a drag from the caption band", {20, 20}, {90, 60}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SystemMoveCounter dialog;
    dialog.setDragMovesWindow(true);
    dialog.setGeometry(100, 100, 300, 200);
    dialog.show();
    const QPoint start = dialog.pos();
    auto send = [&dialog](QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
      QMouseEvent event(type, local, dialog.mapToGlobal(local), Qt::LeftButton, buttons, {});
      QApplication::sendEvent(&dialog, &event);
    };
    send(QEvent::MouseButtonPress, c.press, Qt::LeftButton);
    // A bare click sends no move, so only a press and a release reach the dialog.
    if (c.moveTo != c.press) send(QEvent::MouseMove, c.moveTo, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, c.moveTo, Qt::NoButton);
    // The pointer goes on with no button held: nothing may follow it.
    send(QEvent::MouseMove, c.moveTo + QPoint(150, 90), Qt::NoButton);
    EXPECT_EQ(dialog.systemMoves, c.systemMoves);
    // The position stays unchanged even in the case that hands a move over, because the counter
    // only counts it.
    EXPECT_EQ(dialog.pos(), start);
  }
}

}  // namespace

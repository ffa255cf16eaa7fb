// Every button look tells its states apart on screen, and every kit widget paints (also under the
// sanitizers) at the small fixed sizes the pages give it.
#include <gtest/gtest.h>

#include <QImage>

#include "gui/kit/cdlg_base.h"
#include "gui/kit/cdlg_tip.h"
#include "gui/kit/color_strip.h"
#include "gui/kit/color_swatch.h"
#include "gui/kit/dpi_slider.h"
#include "gui/kit/label.h"
#include "gui/kit/number_edit.h"
#include "gui/kit/read_only_edit.h"
#include "gui/kit/skin_button.h"
#include "gui/kit/step_slider.h"
#include "gui/kit/toggle_button.h"

namespace kit = kzgui::kit;

namespace {

// For each SkinButton look, four grabs are taken: normal, highlighted, pressed through setDown,
// and disabled. Each state is undone before the next one is set, so each image differs from the
// normal one in a single state.
TEST(KitLookTest, ButtonStatesLookDifferent) {
  using Look = kit::SkinButton::Look;
  for (Look look : {Look::Tab, Look::Action, Look::Profile, Look::Small}) {
    // The Small look gets a one-character text; the other looks get a longer label.
    kit::SkinButton button(look == Look::Small ? QStringLiteral("+") : QStringLiteral("配置 1"), look);
    button.resize(button.sizeHint());
    const QImage normal = button.grab().toImage();
    button.setHighlighted(true);
    const QImage highlighted = button.grab().toImage();
    button.setHighlighted(false);
    button.setDown(true);
    const QImage pressed = button.grab().toImage();
    button.setDown(false);
    button.setEnabled(false);
    const QImage disabled = button.grab().toImage();
    const int id = static_cast<int>(look);
    EXPECT_NE(normal, highlighted) << id;
    EXPECT_NE(normal, pressed) << id;
    EXPECT_NE(normal, disabled) << id;
    EXPECT_NE(highlighted, pressed) << id;
    // The changed mark shows on the plain face and on the highlighted one (the active profile).
    button.setEnabled(true);
    button.setChanged(true);
    // The changed mark must alter the plain face as well as the highlighted one.
    EXPECT_NE(normal, button.grab().toImage()) << id << " changed";
    button.setHighlighted(true);
    EXPECT_NE(highlighted, button.grab().toImage()) << id << " changed and highlighted";
    button.setChanged(false);
    // This compares pixel for pixel with the earlier highlighted grab, so clearing the mark must
    // give back exactly the face it had before.
    EXPECT_EQ(highlighted, button.grab().toImage()) << id << " the mark goes";
  }

  kit::ToggleButton toggle(QStringLiteral("开启"));
  toggle.resize(toggle.sizeHint());
  const QImage off = toggle.grab().toImage();
  toggle.setChecked(true);
  EXPECT_NE(off, toggle.grab().toImage());
}

// Kit widgets are placed on a page of 834 by 520, the page size the light page also has; grabbing
// the page paints every child.
TEST(KitLookTest, AWholePagePaints) {
  kit::CDlgBase page(nullptr, Qt::Widget);
  page.resize(834, 520);
  (new kit::Label(QStringLiteral("DPI 设置"), kit::Label::Style::Title, &page))->setGeometry(10, 10, 120, 24);
  (new kit::Label(QStringLiteral("灵敏度"), kit::Label::Style::Dim, &page))->setGeometry(10, 40, 120, 24);
  (new kit::DpiSlider(&page))->setGeometry(10, 70, 300, 24);
  auto* step = new kit::StepSlider(&page);
  step->setGeometry(10, 100, 200, 24);
  // A disabled step slider, so the disabled drawing is painted as well.
  step->setEnabled(false);
  (new kit::NumberEdit(200, 8200, &page))->setGeometry(320, 70, 60, 24);
  (new kit::ReadOnlyEdit(QStringLiteral("1.17"), &page))->setGeometry(320, 100, 60, 24);
  (new kit::ColorStrip(&page))->setGeometry(10, 140, 300, 40);
  (new kit::ColorSwatch(Qt::red, &page))->setGeometry(320, 140, 24, 24);
  (new kit::ToggleButton(QString(), &page))->setGeometry(10, 190, 34, 22);
  // Degenerate sizes must not upset the painting code.
  (new kit::DpiSlider(&page))->setGeometry(10, 220, 0, 24);
  (new kit::ColorStrip(&page))->setGeometry(10, 250, 1, 1);
  (new kit::SkinButton(QStringLiteral("很长很长很长的按钮文字"), kit::SkinButton::Look::Small, &page))
      ->setGeometry(10, 280, 22, 22);
  const QImage shown = page.grab().toImage();
  // The size check only shows that the grab covered the whole page; what matters is that painting
  // finished.
  EXPECT_EQ(shown.size(), QSize(834, 520));

  // The tip is grabbed without being shown; its long message must still paint into a non-null
  // image.
  kit::CDlgTIp tip;
  tip.setText(QStringLiteral("失败，设备可能未接入电脑!"));
  EXPECT_FALSE(tip.grab().toImage().isNull());
}

}  // namespace

#pragma once
// The kit's push button: a caption on a painted face with normal, hover, pressed and highlighted
// looks. Highlighted is the checked state, used by tabs and profile buttons. A click never changes
// it by itself: the owner decides (directly, or through a RadioGroup), so a page can tell a click
// on the highlighted tab from one on another tab.
#include <QAbstractButton>

#include "gui/kit/theme.h"

namespace kzgui::kit {

class SkinButton : public QAbstractButton {
  Q_OBJECT
 public:
  // Tab: page tabs. Action: the main window's command column. Profile: the five profile buttons.
  // Small: plus/minus and window controls.
  enum class Look { Tab, Action, Profile, Small };

  explicit SkinButton(const QString& text, Look look = Look::Action, QWidget* parent = nullptr);

  Look look() const { return look_; }
  bool isHighlighted() const { return isChecked(); }
  void setHighlighted(bool on) { setChecked(on); }
  // Changed: what the button acts on holds an edit not saved yet (a dot in the top right corner).
  bool isChanged() const { return changed_; }
  void setChanged(bool on);

  QSize sizeHint() const override;
  // How the caption is set on the face now (font, lines, whether it was cut).
  Theme::CaptionFit Caption() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void nextCheckState() override {}

 private:
  Look look_;
  bool changed_ = false;
};

}  // namespace kzgui::kit

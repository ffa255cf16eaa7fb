// Painting of SkinButton; the looks differ only in corner radius and caption size.
#include "gui/kit/skin_button.h"

#include <QPainter>

#include "gui/kit/theme.h"

namespace kzgui::kit {

SkinButton::SkinButton(const QString& text, Look look, QWidget* parent)
    : QAbstractButton(parent), look_(look) {
  setText(text);
  setFocusPolicy(Qt::NoFocus);  // a bitmap-style button takes no keyboard focus
  setAttribute(Qt::WA_Hover, true);  // repaint on enter and leave for the hover look
  setCheckable(true);
}

QSize SkinButton::sizeHint() const {
  switch (look_) {
    case Look::Tab: return {134, 30};
    case Look::Action:
    case Look::Profile: return {100, 30};
    case Look::Small: return {22, 22};
  }
  return {100, 30};
}

namespace {

int CaptionPixels(SkinButton::Look look) {
  switch (look) {
    case SkinButton::Look::Tab: return 15;
    case SkinButton::Look::Small: return 13;
    default: return 14;
  }
}

}  // namespace

Theme::CaptionFit SkinButton::Caption() const {
  return Theme::FitCaption(rect(), text(), CaptionPixels(look_), look_ == Look::Tab && isChecked());
}

void SkinButton::setChanged(bool on) {
  if (changed_ == on) return;
  changed_ = on;
  update();
}

void SkinButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Theme::FaceState state;
  state.enabled = isEnabled();
  state.hover = underMouse();
  state.pressed = isDown();
  state.highlighted = isChecked();
  const QRectF r = rect();
  qreal radius = 3;
  switch (look_) {
    case Look::Tab:
    case Look::Small: radius = 2; break;
    case Look::Action: break;
    case Look::Profile: radius = 6; break;
  }
  Theme::PaintButtonFace(painter, r, radius, state);
  if (look_ == Look::Tab && state.highlighted) {
    // A bright bar under the caption says which page is shown even in a grey screenshot.
    painter.fillRect(QRectF(r.left() + 8, r.bottom() - 3, r.width() - 16, 2), Theme::Text());
  }
  QColor caption = state.enabled ? Theme::Text() : Theme::TextDisabled();
  QRectF textRect = r;
  if (state.pressed) textRect.translate(0, 1);
  Theme::PaintCaption(painter, textRect, text(), CaptionPixels(look_), caption,
                      look_ == Look::Tab && state.highlighted);
  if (changed_) {
    // Ringed in the window's colour so that it stands out on a highlighted face as well.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::Window(), 1.5));
    painter.setBrush(Theme::AccentLight());
    painter.drawEllipse(QPointF(r.right() - 7, r.top() + 7), 4, 4);
  }
}

}  // namespace kzgui::kit

// Painting helpers of the kit's look; no widget state lives here.
#include "gui/kit/theme.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstdlib>
#include <utility>

namespace kzgui::kit {

QFont Theme::Font(int pixelSize, bool bold) {
  QFont font;
  // These families are tried in order. The Chinese families come first, so Chinese captions get
  // their glyphs before the Latin-only fallbacks are used.
  font.setFamilies({"Noto Sans CJK SC", "Noto Sans SC", "WenQuanYi Micro Hei", "Noto Sans",
                    "DejaVu Sans"});
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

void Theme::PaintPanel(QPainter& painter, const QRectF& rect, bool raised) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  // The half-pixel inset keeps the one-pixel border inside `rect` and sharp.
  const QRectF r = rect.adjusted(0.5, 0.5, -0.5, -0.5);
  QLinearGradient fill(r.topLeft(), r.bottomLeft());
  const QColor base = raised ? PanelRaised() : Panel();
  fill.setColorAt(0.0, base.lighter(112));
  fill.setColorAt(1.0, base);
  QPainterPath path;
  path.addRoundedRect(r, 4, 4);
  painter.fillPath(path, fill);
  painter.setPen(QPen(Border(), 1));
  painter.drawPath(path);
  // A one-pixel light just inside the top edge gives the panel some depth.
  painter.setPen(QPen(QColor(255, 255, 255, 18), 1));
  // The top light stops 4 pixels short of each side, so it stays clear of the rounded corners,
  // whose radius is 4.
  painter.drawLine(QPointF(r.left() + 4, r.top() + 1), QPointF(r.right() - 4, r.top() + 1));
  painter.restore();
}

void Theme::PaintButtonFace(QPainter& painter, const QRectF& rect, qreal radius,
                            const FaceState& state) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRectF r = rect.adjusted(0.5, 0.5, -0.5, -0.5);
  QColor top, bottom, border;
  // A disabled face is flat and gets no hover or pressed change, since both later steps require
  // `enabled`.
  if (!state.enabled) {
    top = bottom = Panel();
    border = Border();
  } else if (state.highlighted) {
    top = AccentLight();
    bottom = Accent();
    border = AccentLight().lighter(115);
  } else {
    top = PanelRaised().lighter(125);
    bottom = PanelRaised();
    border = BorderLight();
  }
  if (state.enabled && state.hover && !state.pressed) {
    top = top.lighter(118);
    bottom = bottom.lighter(118);
    // A highlighted face keeps its own light border on hover; only a plain face takes the accent
    // edge.
    if (!state.highlighted) border = Accent();
  }
  if (state.enabled && state.pressed) {
    // Sunken: the light goes to the bottom and the edge takes the accent.
    std::swap(top, bottom);
    // After the swap, the darker colour is on top, and it is darkened further (its brightness is
    // divided by 1.4) so the button reads as sunken.
    top = top.darker(140);
    bottom = bottom.darker(115);
    border = state.highlighted ? AccentLight() : Accent();
  }
  QLinearGradient fill(r.topLeft(), r.bottomLeft());
  fill.setColorAt(0.0, top);
  fill.setColorAt(1.0, bottom);
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  painter.fillPath(path, fill);
  painter.setPen(QPen(border, 1));
  painter.drawPath(path);
  painter.restore();
}

namespace {

// The text split in two at the blank, "+" or "_" (the joint of a key combination) nearest its
// middle, a joint staying at the end of the first line; empty when it has no such place.
QStringList SplitInTwo(const QString& text) {
  int best = -1;
  // Positions 0 and size - 1 are skipped, so neither half is empty before trimming. For
  // "Ctrl+Shift+A" (size 12, middle 6), the "+" at 4 is 2 away and the "+" at 10 is 4 away, so the
  // cut follows 4. On a tie, the earlier position is kept, because the test is strict.
  for (int i = 1; i < text.size() - 1; ++i) {
    if (text[i] != ' ' && text[i] != '+' && text[i] != '_') continue;
    if (best < 0 || std::abs(i - text.size() / 2) < std::abs(best - text.size() / 2)) best = i;
  }
  if (best < 0) return {};
  // A blank is cut at and then trimmed away. A "+" or "_" stays on the first line, so the example
  // gives "Ctrl+" and "Shift+A".
  const int cut = text[best] == ' ' ? best : best + 1;
  return {text.left(cut).trimmed(), text.mid(cut).trimmed()};
}

}  // namespace

Theme::CaptionFit Theme::FitCaption(const QRectF& rect, const QString& text, int pixelSize, bool bold) {
  CaptionFit fit{Font(pixelSize, bold), {text}, false};
  // 3 pixels of margin are left on each side of the caption.
  const qreal room = rect.width() - 6;
  const QStringList two = SplitInTwo(text);
  // The loop starts at no less than 10 and always returns by size 10. A caption of 14 tries 14,
  // 13, 12, 11 and 10; one asked at 8 is tried only at 10.
  for (int size = std::max(pixelSize, kMinCaptionPixels);; --size) {
    fit.font.setPixelSize(size);
    const QFontMetricsF metrics(fit.font);
    // At each size, one line is preferred. Two lines are tried only at the same size, and only if
    // both halves fit the width and twice the line height fits the height.
    if (metrics.horizontalAdvance(text) <= room) {
      fit.lines = {text};
      return fit;
    }
    if (!two.isEmpty() && 2 * metrics.height() <= rect.height() &&
        std::max(metrics.horizontalAdvance(two[0]), metrics.horizontalAdvance(two[1])) <= room) {
      fit.lines = two;
      return fit;
    }
    if (size <= kMinCaptionPixels) {
      // At the smallest size, a caption that fits neither way becomes one line cut with an
      // ellipsis.
      fit.lines = {metrics.elidedText(text, Qt::ElideRight, room)};
      fit.elided = true;
      return fit;
    }
  }
}

void Theme::PaintCaption(QPainter& painter, const QRectF& rect, const QString& text, int pixelSize,
                         const QColor& colour, bool bold) {
  // An empty caption draws nothing and skips the fitting altogether.
  if (text.isEmpty()) return;
  const CaptionFit fit = FitCaption(rect, text, pixelSize, bold);
  painter.save();
  painter.setFont(fit.font);
  painter.setPen(colour);
  painter.drawText(rect, Qt::AlignCenter, fit.lines.join('\n'));
  painter.restore();
}

void Theme::SkinMenu(QMenu* menu) {
  menu->setFont(Font(13));
  // %2, the text colour, is used both for items and for the selected item, whose background is the
  // accent.
  menu->setStyleSheet(QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; padding: 4px 0; }"
                                     "QMenu::item { padding: 5px 24px 5px 20px; }"
                                     "QMenu::item:selected { background: %4; color: %2; }"
                                     "QMenu::item:disabled { color: %5; }"
                                     "QMenu::separator { height: 1px; background: %6; margin: 4px 8px; }")
                          .arg(PanelRaised().name(), Text().name(), BorderLight().name(), Accent().name(),
                               TextDisabled().name(), Border().name()));
}

QString Theme::EditStyleSheet() {
  return QStringLiteral(
             "QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 2px;"
             " padding: 0 4px; selection-background-color: %4; }"
             "QLineEdit:focus { border-color: %4; }"
             "QLineEdit:disabled { color: %5; }")
      .arg(EditBackground().name(), EditText().name(), BorderLight().name(), Accent().name(),
           TextDisabled().name());
}

QRectF Theme::MouseBodyIn(const QRectF& room, qreal aspect) {
  // The body first takes the full height. If its width would then overflow, it takes the full
  // width instead: for a room 200 wide and 100 high with aspect 3, w = 300 > 200, so w = 200 and h
  // ≈ 66.7.
  qreal h = room.height();
  qreal w = h * aspect;
  if (w > room.width()) {
    w = room.width();
    h = w / aspect;
  }
  return {room.center().x() - w / 2, room.center().y() - h / 2, w, h};
}

void Theme::PaintMouseBody(QPainter& painter, const QRectF& b) {
  const qreal l = b.left(), r = b.right(), t = b.top(), bt = b.bottom(), cx = b.center().x();
  const qreal w = b.width(), h = b.height();
  QPainterPath body;
  // Four curves trace the shell clockwise from the top centre. The sides are widest at 40% of the
  // height, and the shell is mirrored about cx.
  body.moveTo(cx, t);
  body.cubicTo(r - 0.1 * w, t, r, t + 0.15 * h, r, t + 0.4 * h);
  body.cubicTo(r, t + 0.78 * h, r - 0.08 * w, bt, cx, bt);
  body.cubicTo(l + 0.08 * w, bt, l, t + 0.78 * h, l, t + 0.4 * h);
  body.cubicTo(l, t + 0.15 * h, l + 0.1 * w, t, cx, t);
  QLinearGradient fill(b.topLeft(), b.bottomLeft());
  fill.setColorAt(0, PanelRaised().lighter(130));
  fill.setColorAt(1, Panel());
  painter.save();
  painter.setPen(QPen(BorderLight(), 2));
  painter.setBrush(fill);
  painter.drawPath(body);
  QPainterPath split;
  // The split is a line down the middle to 34% of the height, then a curve across at 40% that dips
  // to 47% at the centre. It stops 1% of the width short of each side.
  split.moveTo(cx, t);
  split.lineTo(cx, t + 0.34 * h);
  split.moveTo(l + 0.01 * w, t + 0.4 * h);
  split.quadTo(cx, t + 0.47 * h, r - 0.01 * w, t + 0.4 * h);
  painter.setPen(QPen(Border(), 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(split);
  painter.restore();
}

}  // namespace kzgui::kit

// The message tip's layout and the one-open-tip rule.
#include "gui/kit/cdlg_tip.h"
#include "gui/kit/tr.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>

#include "gui/kit/label.h"
#include "gui/kit/skin_button.h"
#include "gui/kit/theme.h"

namespace kzgui::kit {
namespace {

// The tip is a fixed 360 by 190; the title band is the top 32 pixels, and paintEvent draws the
// line under it.
constexpr int kWidth = 360;
constexpr int kHeight = 190;
constexpr int kTitleHeight = 32;
// The framed text box runs from (20, 44) and is 320 by 86. The label is inset 10 and 6 pixels
// inside it, so it takes 300 by 74 at (30, 50).
const QRect kTextBox(20, kTitleHeight + 12, kWidth - 40, 86);

// The one open tip lives in this function-local static. Because it is a QPointer, it turns null by
// itself when the tip is deleted, whether by Run or by its parent.
QPointer<CDlgTIp>& OpenTip() {
  static QPointer<CDlgTIp> tip;
  return tip;
}

}  // namespace

CDlgTIp::CDlgTIp(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setFixedSize(kWidth, kHeight);
  setWindowTitle(QStringLiteral("KZ Mouse"));

  auto* title = new Label(Tr("提示"), Label::Style::Title, this);
  title->setGeometry(14, 0, 200, kTitleHeight);

  close_ = new SkinButton(QStringLiteral("×"), SkinButton::Look::Small, this);
  close_->setGeometry(kWidth - 30, 5, 22, 22);
  connect(close_, &QAbstractButton::clicked, this, [this] { done(kClosed); });

  text_ = new Label(QString(), Label::Style::Normal, this);
  text_->setGeometry(kTextBox.adjusted(10, 6, -10, -6));
  text_->setAlignment(Qt::AlignCenter);
  text_->setWordWrap(true);
  text_->setTextFormat(Qt::PlainText);  // texts may carry a service's words; never markup
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  ok_ = new SkinButton(Tr("确定"), SkinButton::Look::Action, this);
  // OK is centred at x = (360 - 100) / 2 = 130, with its top at 190 - 44 = 146, so it ends 14
  // pixels above the bottom.
  ok_->setGeometry((kWidth - 100) / 2, kHeight - 30 - 14, 100, 30);
  connect(ok_, &QAbstractButton::clicked, this, [this] { done(kOk); });
}

QString CDlgTIp::text() const { return text_->text(); }

// The label shows the translated text, so text() returns the translation, not the argument.
void CDlgTIp::setText(const QString& text) { text_->setText(Tr(text)); }

int CDlgTIp::Show(QWidget* parent, const QString& text) { return Run(parent, text, {}); }

int CDlgTIp::Ask(QWidget* parent, const QString& text, std::initializer_list<Choice> choices) {
  return Run(parent, text, [choices](CDlgTIp& tip) {
    constexpr int kButtonWidth = 100, kGap = 12;
    const int count = static_cast<int>(choices.size());
    // The row of answers is centred. With two answers, x = (360 - 200 - 12) / 2 = 74, and the
    // second starts at 186.
    int x = (kWidth - count * kButtonWidth - (count - 1) * kGap) / 2;
    tip.ok_->hide();
    for (const Choice& choice : choices) {
      auto* button = new SkinButton(Tr(choice.caption), SkinButton::Look::Action, &tip);
      button->setObjectName(QStringLiteral("choice%1").arg(choice.result));
      button->setGeometry(x, kHeight - 30 - 14, kButtonWidth, 30);
      const int result = choice.result;
      // `&tip` is both the context and the parent of the button, so the connection ends with the
      // tip. `prepare` runs inside Run before Ask returns, so the copied list still refers to the
      // caller's choices.
      connect(button, &QAbstractButton::clicked, &tip, [&tip, result] { tip.done(result); });
      x += kButtonWidth + kGap;
    }
  });
}

int CDlgTIp::ShowAddress(QWidget* parent, const QString& text, const QString& address) {
  return Run(parent, text, [address](CDlgTIp& tip) {
    constexpr int kButtonWidth = 100, kGap = 12;
    auto* copy = new SkinButton(Tr("复制"), SkinButton::Look::Action, &tip);
    copy->setObjectName(QStringLiteral("copy"));
    // Copy sits at 180 - 6 - 100 = 74 and OK moves to 186, the same row as two answers of Ask.
    // Copy never calls done, so the tip stays open.
    copy->setGeometry(kWidth / 2 - kGap / 2 - kButtonWidth, kHeight - 30 - 14, kButtonWidth, 30);
    tip.ok_->move(kWidth / 2 + kGap / 2, kHeight - 30 - 14);
    connect(copy, &QAbstractButton::clicked, &tip, [address] { QGuiApplication::clipboard()->setText(address); });
  });
}

int CDlgTIp::Run(QWidget* parent, const QString& text, const std::function<void(CDlgTIp&)>& prepare) {
  QPointer<CDlgTIp>& open = OpenTip();
  // While a tip is open, a new request only changes its text. It makes no second dialog and does
  // not wait.
  if (open) {
    open->setText(text);
    return kReplaced;
  }
  QPointer<CDlgTIp> tip = new CDlgTIp(parent);
  tip->setText(text);
  if (prepare) prepare(*tip);
  // The tip is registered before exec, so requests made during its modal loop find it and are
  // folded into it.
  open = tip;
  const int result = tip->exec();
  if (!tip) return kReplaced;  // destroyed with its parent while open
  // Deleting the tip also nulls the static pointer, which is a QPointer to the same object, so the
  // next request opens a new tip.
  delete tip.data();
  return result;
}

bool CDlgTIp::CloseOpen() {
  QPointer<CDlgTIp>& open = OpenTip();
  if (!open) return false;
  open->done(kOk);
  // The pointer is cleared now, not when Run's exec returns, so a new tip can be opened right
  // after this call.
  open = nullptr;
  return true;
}

CDlgTIp* CDlgTIp::Current() { return OpenTip().data(); }

void CDlgTIp::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Theme::Window());
  Theme::PaintPanel(painter, rect(), true);
  painter.setPen(QPen(Theme::Border(), 1));
  // The half-pixel offset puts the one-pixel line on a pixel row, so it is drawn sharp rather than
  // blurred over two rows.
  painter.drawLine(QPointF(1, kTitleHeight + 0.5), QPointF(width() - 1, kTitleHeight + 0.5));
  painter.setPen(QPen(Theme::BorderLight(), 1));
  painter.setBrush(Theme::EditBackground());
  painter.drawRect(QRectF(kTextBox).adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace kzgui::kit

/*
 * The honors page builds a back button, one tab button per honor type and a fixed number of medal
 * slots. The slots stay hidden until a category fills them. Clicks go through RunCommand, which
 * either emits showStatisticsPage or calls ShowCategory. ShowCategory asks the category for its
 * slot contents and moves the tab highlight to that type. A repeating timer calls CheckHonors,
 * which passes the database, the current user and the current time to the honor checker. The
 * background paints the frames and the lines between slots, using the same slot tops as the
 * widgets.
 */
#include "gui/honor/cdlg_achi2.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>

#include "gui/kit/tr.h"
#include "gui/kit/medal.h"
#include "gui/kit/skin_button.h"
#include "gui/kit/theme.h"
#include "honor/honor.h"

namespace kzgui {
namespace {

using kit::Theme;

// Right and bottom are exclusive edges, converted to QRect's inclusive corner. For example,
// Ltrb(188, 17, 305, 40) gives a 117 by 23 rectangle.
QRect Ltrb(int left, int top, int right, int bottom) { return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)); }

// Captions of the category buttons, in type order.
const char* const kCategoryCaptions[kz::honor::kHonorTypeCount] = {"积分", "签到", "点击", "滚轮", "在线时长",
                                                                   "分享", "邀请", "征服", "游戏"};
// These are the top edges of the slots. They place the slot widgets and also the separator lines
// in PaintBackground.
constexpr int kSlotTops[kz::honor::kHonorSlotCount] = {118, 187, 256, 327, 397};
constexpr int kMedalLeft = 248, kMedalSize = 50, kLabelLeft = 300, kLabelRight = 670;

QString ColourStyle(const kz::honor::Rgb& c) {
  // The transparent background lets the panel painted behind show through the labels.
  return QString("color: rgb(%1, %2, %3); background: transparent;").arg(c.red).arg(c.green).arg(c.blue);
}

}  // namespace

CDlgAchi2::CDlgAchi2(kz::store::Database& db, UserSource user, TimeSource now, QWidget* parent)
    : kit::CDlgBase(parent, Qt::Widget), db_(db), user_(std::move(user)), now_(std::move(now)) {
  back_ = new kit::SkinButton(Tr("使用统计"), kit::SkinButton::Look::Action, this);
  back_->setObjectName(QString("button%1").arg(kBackCommand));
  back_->setGeometry(Ltrb(188, 17, 305, 40));
  connect(back_, &kit::SkinButton::clicked, this, [this] { RunCommand(kBackCommand); });

  // Nine buttons stacked from y 146 to y 457.
  for (int i = 0; i < kz::honor::kHonorTypeCount; ++i) {
    auto* button = new kit::SkinButton(Tr(kCategoryCaptions[i]), kit::SkinButton::Look::Tab, this);
    const int id = kFirstCategory + i;
    button->setObjectName(QString("button%1").arg(id));
    // Multiplying before dividing keeps rounding from adding up. For example, i = 2 gives 146 +
    // 622 / 9 = 215, not 146 + 2 * 34 = 214.
    const int top = 146 + i * 311 / 9;
    button->setGeometry(Ltrb(20, top, 165, top + 32));
    connect(button, &kit::SkinButton::clicked, this, [this, id] { RunCommand(id); });
    // Index i holds the button for type i + 1, which is the mapping CategoryButton reads back.
    categories_[static_cast<size_t>(i)] = button;
  }
  // Two picture buttons of the skin without actions.
  auto* up = new kit::SkinButton("▲", kit::SkinButton::Look::Small, this);
  up->setGeometry(Ltrb(773, 94, 795, 117));
  // Neither arrow button is connected to anything.
  auto* down = new kit::SkinButton("▼", kit::SkinButton::Look::Small, this);
  down->setGeometry(Ltrb(771, 446, 795, 470));

  for (int k = 0; k < kz::honor::kHonorSlotCount; ++k) {
    SlotWidgets& slot = slots_[static_cast<size_t>(k)];
    const int top = kSlotTops[k];
    slot.medal = new kit::Medal(kit::Medal::Look::NextGoal, this);
    slot.medal->setObjectName(QString("medal%1").arg(k));
    slot.medal->setGeometry(kMedalLeft, top, kMedalSize, kMedalSize);
    slot.title = new QLabel(this);
    slot.title->setObjectName(QString("title%1").arg(k));
    slot.title->setFont(Theme::Font(20, true));
    // The title takes the upper 27 pixels (half the medal plus 2) and the condition the lower 23,
    // so together they span the medal's 50 pixels.
    slot.title->setGeometry(kLabelLeft, top, kLabelRight - kLabelLeft, kMedalSize / 2 + 2);
    slot.condition = new QLabel(this);
    slot.condition->setObjectName(QString("condition%1").arg(k));
    slot.condition->setFont(Theme::Font(13));
    slot.condition->setGeometry(kLabelLeft, top + kMedalSize / 2 + 2, kLabelRight - kLabelLeft, kMedalSize / 2 - 2);
    // Every slot starts hidden, and only ShowSlots makes one visible.
    slot.medal->hide();
    slot.title->hide();
    slot.condition->hide();
  }

  checkTimer_ = new QTimer(this);
  checkTimer_->setInterval(kCheckIntervalMs);
  connect(checkTimer_, &QTimer::timeout, this, [this] { CheckHonors(); });
  checkTimer_->start();
}

kit::SkinButton* CDlgAchi2::CategoryButton(int type) const {
  // Types run from 1. Type 0 or anything above the type count gives nullptr.
  return type >= 1 && type <= kz::honor::kHonorTypeCount ? categories_[static_cast<size_t>(type - 1)] : nullptr;
}

void CDlgAchi2::RunCommand(int id) {
  if (id == kBackCommand) {
    emit showStatisticsPage();
  } else if (id >= kFirstCategory && id < kFirstCategory + kz::honor::kHonorTypeCount) {
    // An id of kFirstCategory + i shows type i + 1, matching the order in which the constructor
    // assigned ids.
    ShowCategory(id - kFirstCategory + 1);
  }
  // Commands up to kLastCommand have no action.
}

// The returned count comes straight from CheckAll. The timer's call throws it away.
int CDlgAchi2::CheckHonors() { return kz::honor::CheckAll(db_, user_(), now_()); }

void CDlgAchi2::showEvent(QShowEvent* event) {
  // An empty list until a category is picked read as "no honors at all".
  if (shown_ == 0) ShowCategory(1);
  kit::CDlgBase::showEvent(event);
}

void CDlgAchi2::ShowCategory(int type) {
  const kz::honor::CHonor* category = kz::honor::CategoryOf(type);
  // An unknown type changes nothing, not even the tab highlight.
  if (!category) return;
  for (kit::SkinButton* button : categories_) button->setHighlighted(false);
  ShowSlots(category->Show(db_, user_()));
  CategoryButton(type)->setHighlighted(true);
  shown_ = type;
}

void CDlgAchi2::ShowSlots(const kz::honor::HonorSlots& content) {
  // Only slots present in `content` are updated, so whatever a slot showed before stays as it was
  // if the content leaves it out.
  for (size_t k = 0; k < content.size(); ++k) {
    const kz::honor::HonorSlot& c = content[k];
    SlotWidgets& slot = slots_[k];
    // The table's text is "title-condition"; the translation keeps that form.
    const QString shown = c.condition.empty() ? Tr(c.title) : Tr(c.title + "-" + c.condition);
    // The split happens at the first dash of the translated text. For example, a translation of
    // "A-B" gives title "A" and condition "B"; with no dash the condition is empty.
    const qsizetype dash = shown.indexOf('-');
    slot.title->setText(dash < 0 ? shown : shown.left(dash));
    slot.condition->setText(dash < 0 ? QString() : shown.mid(dash + 1));
    slot.title->setStyleSheet(ColourStyle(c.titleColour));
    slot.condition->setStyleSheet(ColourStyle(c.conditionColour));
    // Every medal look other than kEarned shows as the next goal.
    slot.medal->setLook(c.medal == kz::honor::Medal::kEarned ? kit::Medal::Look::Earned : kit::Medal::Look::NextGoal);
    // A slot that is not visible hides its medal and both labels together.
    slot.medal->setVisible(c.visible);
    slot.title->setVisible(c.visible);
    slot.condition->setVisible(c.visible);
  }
}

void CDlgAchi2::PaintBackground(QPainter& painter) {
  painter.fillRect(rect(), Theme::Panel());
  painter.setPen(Theme::Text());
  painter.setFont(Theme::Font(18, true));
  painter.drawText(QRect(20, 14, 160, 30), Qt::AlignLeft | Qt::AlignVCenter, Tr("荣誉成就"));
  // The frames of the category column and of the level list.
  Theme::PaintPanel(painter, QRectF(12, 134, 161, 332), true);
  Theme::PaintPanel(painter, QRectF(230, 94, 530, 376), true);
  painter.setPen(Theme::Border());
  // The loop starts at 1, so no line is drawn above the first slot. Each line sits 8 pixels above
  // its slot; slot 1, whose top is 187, gets its line at y 179.
  for (int k = 1; k < kz::honor::kHonorSlotCount; ++k) {
    const int y = kSlotTops[k] - 8;
    painter.drawLine(QPointF(244, y), QPointF(748, y));
  }
}

}  // namespace kzgui

// The window's fixed layout, the pages of its slots and the frame painted behind them.
#include "gui/app/main_window_layout.h"

#include <QPainter>

#include "app/services.h"
#include "gui/app/cdlg_main.h"
#include "gui/buttons/cdlg_button.h"
#include "gui/honor/cdlg_achi.h"
#include "gui/honor/cdlg_achi2.h"
#include "gui/kit/theme.h"
#include "gui/kit/tr.h"
#include "gui/settings/cdlg_light.h"
#include "gui/settings/cdlg_msetting.h"
#include "gui/update/cdlg_support.h"
#include "profile/profile_session.h"

namespace kzgui {
namespace layout {
namespace {

// Takes an exclusive right and bottom edge and turns it into QRect's inclusive corner, so
// Ltrb(942, 7, 964, 29) is 22 by 22 with right() at 963.
QRect Ltrb(int left, int top, int right, int bottom) { return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)); }

using Look = kit::SkinButton::Look;

}  // namespace

// Rectangles (left, top, right, bottom) of the window's buttons 2000 to 2015, in id order.
static_assert(kButtonCount == CDlgMain::kButtonCount);
// CDlgMain::Retranslate sets buttons_[i] from kButtons[i].caption, so entry i must stay the button
// with id 2000 + i; each caption is a source text that goes through Tr.
const ButtonSpec kButtons[kButtonCount] = {
    {Ltrb(942, 7, 964, 29), "－", Look::Small},
    {Ltrb(983, 7, 1004, 29), "×", Look::Small},
    {Ltrb(385, 67, 519, 97), "鼠标设置", Look::Tab},
    {Ltrb(523, 67, 657, 97), "按键设置", Look::Tab},
    {Ltrb(436, 103, 569, 132), "灯光设置", Look::Tab},
    {Ltrb(574, 103, 708, 132), "成就", Look::Tab},
    {Ltrb(712, 103, 847, 132), "支持", Look::Tab},
    {Ltrb(46, 343, 146, 373), "恢复出厂", Look::Action},
    {Ltrb(46, 391, 146, 424), "应用", Look::Action},
    {Ltrb(46, 425, 146, 455), "保存", Look::Action},
    {Ltrb(46, 460, 146, 490), "退出", Look::Action},
    {Ltrb(46, 544, 146, 574), "配置 1", Look::Profile},
    {Ltrb(46, 580, 146, 610), "配置 2", Look::Profile},
    {Ltrb(46, 615, 146, 645), "配置 3", Look::Profile},
    {Ltrb(46, 650, 146, 680), "配置 4", Look::Profile},
    {Ltrb(46, 686, 146, 716), "配置 5", Look::Profile},
};
// The page frame reaches 4 pixels above and 5 beyond this area to its right and below, so a page
// drawn here sits inside the painted frame.
const QRect kPageArea = Ltrb(148, 187, 982, 707);
const QRect kPanelArea = Ltrb(675, 54, 993, 135);
// The column's buttons reach to x 146, two pixels short of the pages: its frame holds them and
// ends where the page frame begins.
const QRect kCommandFrame = Ltrb(36, 187, 148, 724);
// Its left edge, 148, is the exclusive right edge of kCommandFrame, so the two frames touch
// without a shared pixel.
const QRect kPageFrame = Ltrb(148, 183, 987, 712);

}  // namespace layout

using layout::kCommandFrame;
using layout::kPageFrame;

// Each factory builds one slot's page for a given parent from the services; CDlgMain::Retranslate
// calls CreatePage again for every slot but the support page, so a factory must be able to run
// more than once.
std::array<CDlgMain::PageFactory, CDlgMain::kSlotCount> CDlgMain::DefaultPages() {
  std::array<PageFactory, kSlotCount> pages;
  pages[0] = [](QWidget* parent, kz::app::Services& services) {
    kz::profile::ProfileSession& session = services.Profiles();
    // The getter refers to the session itself, so the page reads the current key each time it
    // calls it, and the session must outlive the page.
    return new CDlgMSetting(session.MouseSettings(), [&session] { return session.Key(); }, parent);
  };
  pages[1] = [](QWidget* parent, kz::app::Services& services) {
    kz::profile::ProfileSession& session = services.Profiles();
    return new CDlgButton(session.Buttons(), [&session] { return session.Key(); }, services.db, parent);
  };
  pages[2] = [](QWidget* parent, kz::app::Services& services) {
    kz::profile::ProfileSession& session = services.Profiles();
    return new CDlgLight(session.Lighting(), [&session] { return session.Key(); }, parent);
  };
  pages[3] = [](QWidget* parent, kz::app::Services& services) {
    kz::Session& session = services.session;
    // This page takes the store, a getter for the signed-in user's name and the services' clock,
    // not the profile session.
    return new CDlgAchi2(services.db, [&session] { return session.UserName(); }, services.clock.now, parent);
  };
  pages[4] = [](QWidget* parent, kz::app::Services& services) {
    CDlgSupport::Options options;
    options.services = &services;
    // The support page gets the whole services through its options.
    return new CDlgSupport(std::move(options), parent);
  };
  // This slot is built from the counters alone, with no getter.
  pages[5] = [](QWidget* parent, kz::app::Services& services) { return new CDlgAchi(services.Counters(), parent); };
  return pages;
}


// Painted back to front: window fill, outer panel, the two inset frames, then the texts, which
// would be covered if drawn first.
void CDlgMain::PaintBackground(QPainter& painter) {
  using kit::Theme;
  painter.fillRect(rect(), Theme::Window());
  Theme::PaintPanel(painter, QRectF(8, 40, 1008, 720));
  Theme::PaintPanel(painter, QRectF(kPageFrame), true);
  Theme::PaintPanel(painter, QRectF(kCommandFrame), true);
  painter.setPen(Theme::Accent());
  painter.setFont(Theme::Font(26, true));
  painter.drawText(QRect(40, 56, 300, 40), Qt::AlignLeft | Qt::AlignVCenter, "KZ Mouse");
  painter.setPen(Theme::TextDim());
  painter.setFont(Theme::Font(12));
  // The template is translated, then filled with the software and firmware versions, so the
  // firmware version shown is the one the session holds at paint time.
  painter.drawText(QRect(40, 96, 330, 24), Qt::AlignLeft | Qt::AlignVCenter,
                   Tr("软件 %1    固件 %2")
                       .arg(QString::fromStdString(services_.values.softwareVersion),
                            QString::fromStdString(services_.session.FirmwareVersion())));
  painter.setFont(Theme::Font(13, true));
  painter.setPen(Theme::Text());
  // The profile column's heading, at y 510, sits above the first profile button at y 544.
  painter.drawText(QRect(46, 510, 100, 26), Qt::AlignCenter, Tr("配置文件"));
  // The small title shares the title bar's row with the minimise and close buttons at y 7 to 29.
  painter.drawText(QRect(14, 10, 300, 18), Qt::AlignLeft | Qt::AlignVCenter, "KZ Mouse");
}


}  // namespace kzgui

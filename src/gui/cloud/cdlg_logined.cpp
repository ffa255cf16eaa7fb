/*
 * The logged-in panel builds its labels and Log out button at fixed panel positions and routes the
 * button's click through RunCommand. ShowTexts draws every translated text from the stored score
 * and level, so it runs at construction, after SetUser and on each language change. The minute
 * timer starts in the constructor and calls the account engine's OnlineMinute on every timeout,
 * whether or not the panel is visible.
 */
#include "gui/cloud/cdlg_logined.h"
#include "gui/kit/tr.h"

#include <QEvent>
#include <QLabel>

#include "cloud/account.h"
#include "gui/kit/label.h"
#include "gui/kit/skin_button.h"
#include "gui/kit/theme.h"

namespace kzgui {
namespace {

// The label is owned by `parent`, and its font is set in pixels, so the text's height does not
// depend on the screen's point scaling.
QLabel* MakeLabel(QWidget* parent, const QRect& rect, const QString& text, const char* name, int pixels) {
  auto* label = new kit::Label(text, kit::Label::Style::Normal, parent);
  label->setFont(kit::Theme::Font(pixels));
  label->setGeometry(rect);
  label->setObjectName(name);
  return label;
}

}  // namespace

CDlgLogined::CDlgLogined(kz::cloud::Account& account, QWidget* parent) : AccountPanel(parent), account_(account) {
  setObjectName("loggedInPanel");
  // Each font's line is no taller than its label, so the level never runs into Log out below it.
  userName_ = MakeLabel(this, PanelRect(89, 9, 190, 28), QString(), "userName", 13);
  score_ = MakeLabel(this, PanelRect(222, 13, 299, 28), QString(), "score", 10);
  level_ = MakeLabel(this, PanelRect(222, 35, 299, 50), QString(), "level", 10);
  logOut_ = new kit::SkinButton(QString(), kit::SkinButton::Look::Action, this);
  logOut_->setGeometry(PanelRect(215, 51, 280, 71));
  logOut_->setObjectName("logOut");
  connect(logOut_, &kit::SkinButton::clicked, this, [this] { RunCommand(kLogOut); });

  // The timer runs from the constructor onward, and nothing here stops it when the panel is
  // hidden.
  minute_.setInterval(kMinuteMs);
  connect(&minute_, &QTimer::timeout, this, [this] { account_.Engine().OnlineMinute(); });
  minute_.start();
  ShowTexts();
}

void CDlgLogined::SetUser(const std::string& userName, long long score, long long level) {
  userName_->setText(QString::fromStdString(userName));
  // The numbers are kept as well as shown, so that ShowTexts can draw them again in a new
  // language.
  scoreValue_ = score;
  levelValue_ = level;
  ShowTexts();
}

void CDlgLogined::ShowTexts() {
  score_->setText(Tr("积分：%1").arg(scoreValue_));
  level_->setText(Tr("等级：%1").arg(levelValue_));
  logOut_->setText(Tr("注销"));
}

void CDlgLogined::changeEvent(QEvent* event) {
  // Only a language change redraws the texts; every event still reaches the base class.
  if (event->type() == QEvent::LanguageChange) ShowTexts();
  AccountPanel::changeEvent(event);
}

void CDlgLogined::RunCommand(int command) {
  // Any command other than kLogOut is ignored.
  if (command == kLogOut) account_.LogOut();
}

}  // namespace kzgui

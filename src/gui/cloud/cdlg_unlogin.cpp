/*
 * The login panel builds two editable fields, their captions and three buttons from the factory
 * helpers below. The buttons and Enter in the password field all lead into RunCommand, which
 * passes a login through the optional before-login hook. ShowTexts chooses between side captions
 * and in-field placeholders by measuring the translated captions. A single-shot timer started in
 * the constructor calls AutoLogin, which fills the fields from the account's stored login.
 * ShowWaiting switches the panel into and out of the wait state while a login is outstanding.
 */
#include "gui/cloud/cdlg_unlogin.h"
#include "gui/kit/tr.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <utility>

#include "cloud/account.h"
#include "gui/kit/label.h"
#include "gui/kit/read_only_edit.h"
#include "gui/kit/skin_button.h"
#include "gui/kit/theme.h"

namespace kzgui {
namespace {

// The fields' background, 0xFFF7D1 as a Windows colour (blue, green, red from the high byte).
QString FieldStyle() {
  return QStringLiteral(
      "QLineEdit { background: rgb(209, 247, 255); color: black; border: 1px solid #4a515f; padding: 0 2px; }");
}

// The field is a ReadOnlyEdit with read-only turned off, so it can be edited. ShowWaiting later
// switches read-only back on and off, and strong focus lets both Tab and a click reach the field.
QLineEdit* MakeField(QWidget* parent, const QRect& rect, const char* name) {
  auto* field = new kit::ReadOnlyEdit(QString(), parent);
  field->setReadOnly(false);
  field->setFocusPolicy(Qt::StrongFocus);
  field->setStyleSheet(FieldStyle());
  field->setFont(kit::Theme::Font(11));
  field->setGeometry(rect);
  field->setObjectName(name);
  return field;
}

kit::SkinButton* MakeButton(QWidget* parent, const QRect& rect, const char* name) {
  auto* button = new kit::SkinButton(QString(), kit::SkinButton::Look::Action, parent);
  button->setGeometry(rect);
  button->setObjectName(name);
  return button;
}

// The captions are right-aligned, so each one ends against the field to its right.
QLabel* MakeCaption(QWidget* parent, const QRect& rect, const char* name) {
  auto* caption = new kit::Label(QString(), kit::Label::Style::Dim, parent);
  caption->setFont(kit::Theme::Font(11));
  caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  caption->setGeometry(rect);
  caption->setObjectName(name);
  return caption;
}

// A text exactly as wide as the label's contents rectangle still counts as fitting. The result
// depends on the label's current geometry and font.
bool TextFits(const QLabel* label) {
  return QFontMetricsF(label->font()).horizontalAdvance(label->text()) <= label->contentsRect().width();
}

}  // namespace

CDlgUnlogin::CDlgUnlogin(kz::cloud::Account& account, QWidget* parent) : AccountPanel(parent), account_(account) {
  setObjectName("loginPanel");
  userName_ = MakeField(this, PanelRect(50, 9, 132, 24), "userName");
  password_ = MakeField(this, PanelRect(169, 9, 251, 23), "password");
  password_->setEchoMode(QLineEdit::Password);
  userNameCaption_ = MakeCaption(this, PanelRect(4, 7, 48, 26), "userNameCaption");
  passwordCaption_ = MakeCaption(this, PanelRect(134, 7, 167, 26), "passwordCaption");
  login_ = MakeButton(this, PanelRect(196, 33, 252, 51), "login");
  register_ = MakeButton(this, PanelRect(253, 34, 309, 52), "register");
  forget_ = MakeButton(this, PanelRect(193, 53, 257, 72), "forget");
  // This call has to come after the geometry is set, because TextFits measures against each
  // caption's contents rectangle.
  ShowTexts();
  connect(login_, &kit::SkinButton::clicked, this, [this] { RunCommand(kLogin); });
  connect(register_, &kit::SkinButton::clicked, this, [this] { RunCommand(kRegister); });
  connect(forget_, &kit::SkinButton::clicked, this, [this] { RunCommand(kForget); });
  connect(password_, &QLineEdit::returnPressed, this, [this] { RunCommand(kLogin); });

  autoLogin_.setSingleShot(true);
  connect(&autoLogin_, &QTimer::timeout, this, &CDlgUnlogin::AutoLogin);
  // The timer is single-shot, so it fires only once unless it is started again.
  autoLogin_.start(kAutoLoginMs);
}

void CDlgUnlogin::ShowTexts() {
  userNameCaption_->setText(Tr("账号"));
  passwordCaption_->setText(Tr("密码"));
  // The captions beside the fields have the room of two Chinese characters: where the language's
  // captions need more, the fields carry them instead while empty.
  const bool captionsFit = TextFits(userNameCaption_) && TextFits(passwordCaption_);
  // Both captions show or both hide, so the two fields always present their captions the same way.
  for (auto [caption, field] : {std::pair{userNameCaption_, userName_}, std::pair{passwordCaption_, password_}}) {
    caption->setVisible(captionsFit);
    field->setPlaceholderText(captionsFit ? QString() : caption->text());
  }
  // A disabled login button means a login is waiting, so a language change keeps the waiting text
  // instead of resetting it.
  login_->setText(Tr(login_->isEnabled() ? "登录" : "登录中…"));
  register_->setText(Tr("注册"));
  forget_->setText(Tr("忘记密码"));
}

void CDlgUnlogin::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) ShowTexts();
  AccountPanel::changeEvent(event);
}

kit::SkinButton* CDlgUnlogin::Button(int command) const {
  switch (command) {
    case kLogin: return login_;
    case kRegister: return register_;
    case kForget: return forget_;
    // Any unknown command gives nullptr.
    default: return nullptr;
  }
}

void CDlgUnlogin::RunCommand(int command) {
  if (command == kLogin) {
    // The lambda reads both fields only when it runs, so a hook that runs it later logs in with
    // whatever the fields hold at that moment.
    auto login = [this] { account_.Login(userName_->text().toStdString(), password_->text().toStdString()); };
    // Without a hook the login runs at once. With a hook, the hook decides whether it runs at all.
    if (beforeLogin_) beforeLogin_(login);
    else login();
  } else if (command == kRegister) {
    // Register and Forgotten password each open their own service page through the account. No
    // field contents are sent.
    account_.OpenServicePage(kz::cloud::kRegisterUrlPath, kz::cloud::text::kNoRegisterLink);
  } else if (command == kForget) {
    account_.OpenServicePage(kz::cloud::kForgetUrlPath, kz::cloud::text::kNoForgetLink);
  }
}

void CDlgUnlogin::ShowWaiting(bool waiting) {
  login_->setEnabled(!waiting);
  login_->setText(Tr(waiting ? "登录中…" : "登录"));
  // The fields become read-only rather than disabled, so they keep their text and stay legible
  // while the login waits.
  for (QLineEdit* field : {userName_, password_}) field->setReadOnly(waiting);
}

void CDlgUnlogin::AutoLogin() {
  // The timer is stopped because AutoLogin is public and can be called before the timer fires.
  // Without the stop, the login would run a second time.
  autoLogin_.stop();
  // The password may be in the keyring: the account reads it off this thread and calls back here.
  QPointer<CDlgUnlogin> self(this);
  // The callback can arrive after the panel is gone, and the QPointer catches that case.
  account_.StoredLogin([self](const std::string& user, const std::string& password) {
    if (!self) return;
    self->userName_->setText(QString::fromStdString(user));
    self->password_->setText(QString::fromStdString(password));
    // An empty stored password only fills in the user name and does not start a login.
    if (!password.empty()) self->RunCommand(kLogin);
  });
}

}  // namespace kzgui

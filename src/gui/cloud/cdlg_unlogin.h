#pragma once
// The login panel: user name, masked password, Login, Register and Forgotten password. Logs in
// automatically 800 ms after it is made when the remembered user has a stored password. The
// requests run off the window thread (the account's workers); the window shows the wait cursor
// and the panel its wait state meanwhile, and a second Login before the first has answered is
// ignored.
#include <QTimer>
#include <functional>

#include "gui/cloud/account_panel.h"

class QLabel;
class QLineEdit;

namespace kz::cloud {
class Account;
}

namespace kzgui {

namespace kit {
class SkinButton;
}

class CDlgUnlogin : public AccountPanel {
  Q_OBJECT
 public:
  enum Command { kLogin = 2200, kRegister = 2201, kForget = 2202 };
  static constexpr int kAutoLoginMs = 800;

  CDlgUnlogin(kz::cloud::Account& account, QWidget* parent);

  QLineEdit* UserNameField() const { return userName_; }
  QLineEdit* PasswordField() const { return password_; }
  // The captions beside the fields; hidden where they would not fit.
  QLabel* UserNameCaption() const { return userNameCaption_; }
  QLabel* PasswordCaption() const { return passwordCaption_; }
  kit::SkinButton* Button(int command) const;
  bool AutoLoginPending() const { return autoLogin_.isActive(); }

  void RunCommand(int command);
  // Gets the login a click asked for and runs it, or drops it: a login shows the account's
  // profiles, so the window first asks whether an edit of the pages is to be saved.
  using BeforeLogin = std::function<void(const std::function<void()>& login)>;
  void SetBeforeLogin(BeforeLogin beforeLogin) { beforeLogin_ = std::move(beforeLogin); }
  // While a login waits for its answer: the login button off and saying so, the fields kept.
  void ShowWaiting(bool waiting);
  // The automatic login: the remembered user and stored password into the fields, then Login.
  void AutoLogin();

 protected:
  // The texts take a language chosen while the program runs.
  void changeEvent(QEvent* event) override;

 private:
  void ShowTexts();

  kz::cloud::Account& account_;
  QLineEdit* userName_;
  QLineEdit* password_;
  QLabel* userNameCaption_;
  QLabel* passwordCaption_;
  kit::SkinButton* login_;
  kit::SkinButton* register_;
  kit::SkinButton* forget_;
  QTimer autoLogin_;
  BeforeLogin beforeLogin_;
};

}  // namespace kzgui

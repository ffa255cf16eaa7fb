/*
 * Builds the tray menu with empty captions and fills them in Retranslate, which runs again on each
 * LanguageChange so the captions follow the installed language. The profile entries share one
 * exclusive group and are checked again from the activeProfile callback just before each show; a
 * language entry is checked once, from the starting language. Choices leave the menu only as
 * signals.
 */
#include "gui/app/tray_menu.h"
#include "gui/kit/tr.h"

#include <QActionGroup>
#include <QEvent>

namespace kzgui {

TrayMenu::TrayMenu(ActiveProfile activeProfile, Language language, QWidget* parent)
    : QMenu(parent), activeProfile_(std::move(activeProfile)) {
  setObjectName("trayMenu");
  open_ = addAction(QString());
  connect(open_, &QAction::triggered, this, &TrayMenu::openChosen);
  addSeparator();
  auto* group = new QActionGroup(this);
  group->setExclusive(true);
  for (int profile = 1; profile <= kProfileCount; ++profile) {
    QAction* action = addAction(QString());
    action->setCheckable(true);
    action->setActionGroup(group);
    // The lambda keeps the 1-based number, so profileChosen reports 1 to 5 while the array holds
    // index profile - 1.
    connect(action, &QAction::triggered, this, [this, profile] { emit profileChosen(profile); });
    profiles_[static_cast<size_t>(profile - 1)] = action;
  }
  addSeparator();
  // Each language under its own name, so that a user who cannot read the other finds theirs.
  QMenu* languages = addMenu(QStringLiteral("语言 / Language"));
  auto* languageGroup = new QActionGroup(this);
  // The language names never go through Tr, so each reads the same in either language.
  chinese_ = languages->addAction(QStringLiteral("中文"));
  english_ = languages->addAction(QStringLiteral("English"));
  for (QAction* action : {chinese_, english_}) {
    action->setCheckable(true);
    action->setActionGroup(languageGroup);
  }
  (language == Language::kEnglish ? english_ : chinese_)->setChecked(true);
  connect(chinese_, &QAction::triggered, this, [this] { emit languageChosen(Language::kChinese); });
  connect(english_, &QAction::triggered, this, [this] { emit languageChosen(Language::kEnglish); });
  addSeparator();
  exit_ = addAction(QString());
  connect(exit_, &QAction::triggered, this, &TrayMenu::exitChosen);
  connect(this, &QMenu::aboutToShow, this, &TrayMenu::MarkActive);
  Retranslate();
  MarkActive();
}

void TrayMenu::Retranslate() {
  open_->setText(Tr("打开"));
  // The same captions as the window's profile buttons.
  for (int profile = 1; profile <= kProfileCount; ++profile) ProfileAction(profile)->setText(Tr("配置 %1").arg(profile));
  exit_->setText(Tr("退出"));
}

void TrayMenu::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QMenu::changeEvent(event);
}

QAction* TrayMenu::ProfileAction(int profile) const {
  // A number outside 1 to 5, such as 0 or 6, gives nullptr.
  return profile >= 1 && profile <= kProfileCount ? profiles_[static_cast<size_t>(profile - 1)] : nullptr;
}

QAction* TrayMenu::LanguageAction(Language language) const {
  return language == Language::kEnglish ? english_ : chinese_;
}

void TrayMenu::MarkActive() {
  // With no callback the active profile is 0, which matches no entry.
  const int active = activeProfile_ ? activeProfile_() : 0;
  for (int profile = 1; profile <= kProfileCount; ++profile) ProfileAction(profile)->setChecked(profile == active);
}

}  // namespace kzgui

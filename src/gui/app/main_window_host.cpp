/*
 * Makes the main window and brings it back to the front. CreateMainWindow installs the chosen
 * language before the window exists, so its pages are built already translated, then fills the
 * window's options from the services and shows it, minimised if the command line holds "/hide".
 * ShowMainWindow lets a CDlgMain restore itself and raises any other widget.
 */
#include "gui/app/main_window_host.h"

#include "gui/app/language.h"

#include "app/services.h"
#include "gui/app/cdlg_main.h"

namespace kzgui {

std::unique_ptr<QWidget> CreateMainWindow(kz::app::Services& services) {
  const std::string& commandLine = services.values.commandLine;
  InstallLanguage(ChosenLanguage(services.values.dataDir, services.options.language));
  CDlgMain::Options options;
  options.services = &services;
  options.sync.apiBase = services.options.apiBase;
  options.pages = CDlgMain::DefaultPages();
  auto window = std::make_unique<CDlgMain>(std::move(options));
  // Started hidden: minimised now, gone to the tray at the first device-timer tick.
  if (commandLine.find("/hide") != std::string::npos)
    window->showMinimized();
  else
    window->show();
  return window;
}

void ShowMainWindow(QWidget* window) {
  if (auto* main = qobject_cast<CDlgMain*>(window)) {
    main->Restore();
    return;
  }
  window->showNormal();
  window->raise();
  window->activateWindow();
}

}  // namespace kzgui

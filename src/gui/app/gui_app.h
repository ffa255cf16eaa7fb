#pragma once
// The window program's side of start-up: the window system, message boxes, the main window, and
// closing on SIGTERM / SIGINT or a show request of a later start.

#include <string>

namespace kzgui {

// Shows a message of the program (start-up, the store, the account, the workers' results) in the
// skinned message tip, over the active window if there is one. Window thread only.
void ShowMessageBox(const std::string& text);

int RunGuiApplication(int argc, char** argv);

}  // namespace kzgui

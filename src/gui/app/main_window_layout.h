#pragma once
// The window's fixed layout: where its buttons, pages and panels stand. The window's wiring
// (cdlg_main.cpp) places its widgets by it; cdlg_main_layout.cpp also holds the pages of each
// slot and the frame painted behind them.
#include <QRect>

#include "gui/kit/skin_button.h"

namespace kzgui::layout {

struct ButtonSpec {
  QRect rect;
  const char* caption;
  kit::SkinButton::Look look;
};

inline constexpr int kButtonCount = 16;
extern const ButtonSpec kButtons[kButtonCount];
extern const QRect kPageArea;
extern const QRect kPanelArea;
// The frames painted behind the command column and behind the pages; they meet without overlapping.
extern const QRect kCommandFrame;
extern const QRect kPageFrame;

}  // namespace kzgui::layout

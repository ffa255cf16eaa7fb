// A language chosen while the window runs shows at once.
#include "gui/app/cdlg_main.h"

#include <QEvent>

#include "gui/app/main_window_layout.h"
#include "gui/kit/skin_button.h"
#include "gui/kit/tr.h"
#include "gui/update/cdlg_support.h"

namespace kzgui {

void CDlgMain::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  kit::CDlgBase::changeEvent(event);
}

// Texts the window paints, and those of the tray menu and the account panels, follow Qt's
// LanguageChange by themselves; the panels are kept, with what the user typed and the login's
// timers. The pages that are views over the session's models are made again in the new language,
// those that were shown (the tab's page, or the statistics page in the honor page's place) shown
// again. The support page owns its update checks and firmware flashing, which must not end for a
// language: it follows LanguageChange itself.
void CDlgMain::Retranslate() {
  for (int i = 0; i < kButtonCount; ++i) buttons_[static_cast<size_t>(i)]->setText(Tr(layout::kButtons[i].caption));
  for (int slot = 0; slot < kSlotCount; ++slot) {
    QPointer<kit::CDlgBase>& old = pages_[static_cast<size_t>(slot)];
    if (!old || qobject_cast<CDlgSupport*>(old.data())) continue;
    const bool shown = !old->isHidden();
    delete old.data();
    CreatePage(slot);
    kit::CDlgBase* page = Page(slot);
    page->lower();  // under the panels and buttons, as when the window was made
    page->Refresh();
    if (shown) page->show();
  }
  update();
}

}  // namespace kzgui

// Layout and commands of the macro manager. Positions are fixed pixels of the 800 x 600 window.
#include "gui/macro/cdlg_marco_manager.h"
#include "gui/kit/tr.h"

#include <QListWidget>
#include <QMenu>
#include <QVariant>
#include <array>

#include "gui/kit/label.h"
#include "gui/kit/skin_button.h"
#include "gui/kit/theme.h"
#include "gui/macro/cdlg_marco_create.h"
#include "macro/macro_recorder.h"
#include "macro/macro_sets.h"

namespace kzgui {
namespace {

namespace km = kz::macro;
using kit::SkinButton;

// One button of the manager: its command ID, the caption that goes through Tr, its look, and its
// place in pixels of the window.
struct ButtonPlace {
  int id;
  const char* caption;
  SkinButton::Look look;
  QRect rect;
};
// The entries must stay in ID order from 6000 to 6005 with no gaps. The constructor stores entry i
// at buttons_[i], and Button() finds a button at index id - kSetButton. The set button has an
// empty caption because Refresh() writes the current set's name on it.
const std::array<ButtonPlace, 6> kButtons = {{
    {CDlgMarcoManager::kSetButton, "", SkinButton::Look::Action, QRect(21, 87, 226, 24)},
    {CDlgMarcoManager::kNewMacro, "新建宏", SkinButton::Look::Action, QRect(25, 549, 101, 34)},
    {CDlgMarcoManager::kDeleteMacro, "删除宏", SkinButton::Look::Action, QRect(134, 548, 96, 34)},
    {CDlgMarcoManager::kSave, "保存", SkinButton::Look::Action, QRect(564, 546, 99, 36)},
    {CDlgMarcoManager::kClose, "关闭", SkinButton::Look::Action, QRect(671, 548, 100, 35)},
    {CDlgMarcoManager::kCloseX, "×", SkinButton::Look::Small, QRect(755, 8, 29, 26)},
}};

// The selected row takes the accent colour as its background and keeps the list's text colour.
QString ListStyleSheet() {
  return QStringLiteral(
             "QListWidget { background: %1; color: %2; border: 1px solid %3; }"
             "QListWidget::item:selected { background: %4; color: %2; }")
      .arg(kit::Theme::EditBackground().name(), kit::Theme::EditText().name(), kit::Theme::BorderLight().name(),
           kit::Theme::Accent().name());
}

// A menu takes "&" as the mark of a shortcut letter; a set's name is shown as it is.
QString MenuText(const std::string& name) { return QString::fromStdString(name).replace('&', QStringLiteral("&&")); }

// The command goes into the action's data as a QVariant of SetMenuCommand. RunSetMenuCommand()
// reads it back only when the metatype matches.
QAction* AddEntry(QMenu* menu, const QString& text, SetMenuCommand command) {
  QAction* action = menu->addAction(text);
  action->setData(QVariant::fromValue(command));
  return action;
}

}  // namespace

// The order of steps matters here. Refresh() at the end reads Button(kSetButton) and
// page_->Macro(), so the buttons and the page must exist before it runs.
CDlgMarcoManager::CDlgMarcoManager(km::MacroSets& sets, kz::store::Database& db, CDlgMacroSet::Clock clock,
                                   long long initialSetId, QWidget* parent)
    : kit::CDlgBase(parent, Qt::Dialog | Qt::FramelessWindowHint), sets_(sets) {
  setObjectName("macroManager");
  setWindowTitle(Tr("宏管理"));
  setModal(true);
  setFixedSize(kWidth, kHeight);
  setDragMovesWindow(true);
  // The caption band stays the window's handle: the title lets presses through to it.
  auto* title = new kit::Label(Tr("宏管理"), kit::Label::Style::Title, this);
  title->setObjectName("title");
  title->setGeometry(24, 8, 400, 28);
  title->setAttribute(Qt::WA_TransparentForMouseEvents);

  for (size_t i = 0; i < kButtons.size(); ++i) {
    const ButtonPlace& place = kButtons[i];
    auto* button = new SkinButton(Tr(place.caption), place.look, this);
    button->setGeometry(place.rect);
    button->setObjectName("button" + QString::number(place.id));
    // The lambda captures a copy of the ID, not a reference to the loop entry.
    const int id = place.id;
    connect(button, &QAbstractButton::clicked, this, [this, id] { RunCommand(id); });
    buttons_[i] = button;
  }

  macros_ = new QListWidget(this);
  macros_->setObjectName("macroList");
  macros_->setGeometry(23, 113, 223, 410);
  macros_->setSelectionMode(QAbstractItemView::SingleSelection);
  macros_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A click on a row must leave the keyboard with the editing page, which may be recording.
  macros_->setFocusPolicy(Qt::NoFocus);
  macros_->setStyleSheet(ListStyleSheet());
  // Each row holds its macro's ID under Qt::UserRole, which Refresh() sets, so a click loads
  // exactly that macro.
  connect(macros_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { LoadRow(item->data(Qt::UserRole).toLongLong()); });

  // The page takes the clock. It sits at (264, 88), to the right of the macro list.
  page_ = new CDlgMacroSet(db, std::move(clock), this);
  page_->move(264, 88);

  // This is the default asker: a modal name dialog with the translated prompt. It gives nothing on
  // cancel, and on confirm it gives the dialog's trimmed name.
  askName_ = [this](const char* prompt) -> std::optional<std::string> {
    CDlgMarcoCreate dialog(this, Tr(prompt));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Name();
  };

  // Only a set of this user: one of another user's would tie this user's new macros to a set
  // their data does not carry.
  long long pick = 0;
  // If no set of this user has that ID, pick stays 0. For example, with initialSetId 7 and user
  // sets 3 and 5, SelectSet gets 0.
  if (initialSetId > 0) {
    for (const km::MacroSetRow& set : sets_.UserSets())
      if (set.id == initialSetId) pick = set.id;
  }
  sets_.SelectSet(pick);
  Refresh();
}

CDlgMarcoManager::~CDlgMarcoManager() = default;

// For example, 6003 gives index 3, the Save button. 5999 or 6006 fall outside 0..5 and give
// nullptr.
SkinButton* CDlgMarcoManager::Button(int id) const {
  const int index = id - kSetButton;
  return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[static_cast<size_t>(index)] : nullptr;
}

void CDlgMarcoManager::RunCommand(int id) {
  switch (id) {
    case kSetButton: ShowSetMenu(); break;
    case kNewMacro: NewMacro(); break;
    case kDeleteMacro: DeleteMacro(); break;
    // Only Save stores the open macro before the dialog closes. Close and × reject without calling
    // SaveMacro.
    case kSave:
      page_->SaveMacro();
      accept();
      break;
    case kClose:
    case kCloseX: reject(); break;
    default: break;
  }
}

QMenu* CDlgMarcoManager::BuildSetMenu() {
  // setMenu_ is a QPointer, so it is null if the old menu is already gone. deleteLater lets an old
  // menu finish any event it is still handling.
  if (setMenu_) setMenu_->deleteLater();
  auto* menu = new QMenu(this);
  menu->setObjectName("macroSetMenu");
  kit::Theme::SkinMenu(menu);
  const std::vector<km::MacroSetRow> sets = sets_.UserSets();
  for (const km::MacroSetRow& set : sets) {
    QAction* action = AddEntry(menu, MenuText(set.name), {SetMenuCommand::Kind::kPickSet, set.id});
    action->setCheckable(true);
    // The check mark goes on the entry of the current set.
    action->setChecked(set.id == sets_.CurrentSetId());
  }
  if (!sets.empty()) menu->addSeparator();
  AddEntry(menu, Tr(km::kAddSetMenuText), {SetMenuCommand::Kind::kAddSet, 0});
  QAction* remove = AddEntry(menu, Tr(km::kDeleteSetMenuText), {SetMenuCommand::Kind::kDeleteSet, 0});
  // The delete entry stays greyed while no set is current. DeleteSet() checks this again in case
  // it is reached another way.
  remove->setEnabled(sets_.CurrentSetId() > 0);
  // The choice runs once the menu has closed and its signal returned: a command may open a modal
  // dialog or build the next menu, which drops this one.
  connect(menu, &QMenu::triggered, this, [this](QAction* action) {
    const QVariant data = action->data();
    // The data is copied into the queued call, so the call does not depend on the action still
    // existing.
    QMetaObject::invokeMethod(this, [this, data] { RunSetMenuCommand(data); }, Qt::QueuedConnection);
  });
  setMenu_ = menu;
  return menu;
}

void CDlgMarcoManager::ShowSetMenu() {
  SkinButton* button = Button(kSetButton);
  QMenu* menu = BuildSetMenu();
  // The menu is at least as wide as the set button and opens right below it.
  menu->setMinimumWidth(button->width());
  menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void CDlgMarcoManager::RunSetMenuCommand(const QVariant& data) {
  // An empty QVariant, or data of any other type, returns here without doing anything.
  if (data.metaType() != QMetaType::fromType<SetMenuCommand>()) return;
  const SetMenuCommand command = data.value<SetMenuCommand>();
  switch (command.kind) {
    case SetMenuCommand::Kind::kPickSet: PickSet(command.setId); break;
    case SetMenuCommand::Kind::kAddSet: AddSet(); break;
    case SetMenuCommand::Kind::kDeleteSet: DeleteSet(); break;
  }
}

void CDlgMarcoManager::PickSet(long long setId) {
  sets_.SelectSet(setId);
  // If the open macro belonged to the previous set, the page closes it before the list shows the
  // new set.
  CloseMacroOfOtherSet();
  Refresh();
}

void CDlgMarcoManager::AddSet() {
  const std::optional<std::string> name = askName_("宏定义集名称：");
  if (!name) return;
  // A duplicate name only shows a tip. Whatever CreateSet selected, the page and the list are
  // brought in line with it afterwards.
  if (sets_.CreateSet(*name) == km::NameResult::kExists) MessageTip(QString::fromUtf8(km::kSetNameExists));
  CloseMacroOfOtherSet();
  Refresh();
}

void CDlgMarcoManager::DeleteSet() {
  if (sets_.CurrentSetId() <= 0) return;
  // Only a result of 1 from the tip goes on to delete; any other answer keeps the set.
  if (MessageTip(QString::fromUtf8(km::kConfirmDeleteSet)) != 1) return;
  sets_.DeleteCurrentSet();
  CloseMacroOfOtherSet();
  Refresh();
}

void CDlgMarcoManager::NewMacro() {
  // With no set chosen, there is nowhere to create the macro. After the tip, the set menu opens so
  // the user can pick a set or add one.
  if (sets_.CurrentSetId() <= 0) {
    MessageTip(QString::fromUtf8(km::kPickMacroSetFirst));
    ShowSetMenu();
    return;
  }
  const std::optional<std::string> name = askName_("宏名称：");
  if (!name) return;
  long long macroId = 0;
  // Only a new macro is opened in the page, which makes its row the selected one after Refresh().
  // A name that exists shows a tip, and any other result only refreshes.
  switch (sets_.CreateMacro(*name, &macroId)) {
    case km::NameResult::kAdded: LoadRow(macroId); break;
    case km::NameResult::kExists: MessageTip(QString::fromUtf8(km::kMacroNameExists)); break;
    default: break;
  }
  Refresh();
}

void CDlgMarcoManager::DeleteMacro() {
  QListWidgetItem* item = macros_->currentItem();
  // The list can have a current item that is not selected. Only a selected row counts as the macro
  // to delete.
  if (!item || !item->isSelected()) return;
  const long long macroId = item->data(Qt::UserRole).toLongLong();
  if (MessageTip(QString::fromUtf8(km::kConfirmDeleteMacro)) != 1) return;
  // The page closes its macro before the row goes, so it does not keep editing a macro that was
  // deleted.
  if (page_->Macro().MacroId() == macroId) page_->CloseMacro();
  sets_.DeleteMacro(macroId);
  Refresh();
}

void CDlgMarcoManager::LoadRow(long long macroId) {
  // The page gets the current set's ID and GUID along with the macro.
  page_->LoadMacro(macroId, sets_.CurrentSetId(), sets_.CurrentSetGuid());
  Refresh();
}

void CDlgMarcoManager::CloseMacroOfOtherSet() {
  const kz::macro::OpenMacro& open = page_->Macro();
  // A macro ID of 0 means the page has nothing open, so there is nothing to close.
  if (open.MacroId() != 0 && open.SetId() != sets_.CurrentSetId()) page_->CloseMacro();
}

void CDlgMarcoManager::Refresh() {
  Button(kSetButton)->setText(QString::fromStdString(sets_.CurrentSetName()));
  macros_->clear();
  // The selected row is always the macro open in the page.
  const long long open = page_->Macro().MacroId();
  for (const km::MacroRow& macro : sets_.Macros()) {
    auto* item = new QListWidgetItem(QString::fromStdString(macro.name), macros_);
    item->setData(Qt::UserRole, macro.id);
    // If the open macro is not among the set's macros, or nothing is open, no row is selected.
    if (macro.id == open) macros_->setCurrentItem(item);
  }
}

}  // namespace kzgui

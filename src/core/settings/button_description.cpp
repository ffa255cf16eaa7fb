/*
 * Builds the one-line text of a button's assignment from the model's slot and caption, translating
 * only captions that are the program's own.
 */
#include "settings/button_description.h"

namespace kz::settings {

std::string ButtonKindText(const ButtonSlot& slot) {
  return slot.HasMacro() ? "macro" : slot.HasKeyCombination() ? "key combination" : slot.HasKey() ? "key" : "default";
}

std::string ButtonDescription(const ButtonModel& buttons, int number,
                              const std::function<std::string(const std::string&)>& translate) {
  const ButtonSlot& slot = buttons.Slot(number);
  std::string caption = buttons.Caption(number);
  // Neither macro nor key: the caption is a program text.
  const bool programText = !slot.HasMacro() && slot.key == 0;
  if (programText && translate) caption = translate(caption);
  if (slot.HasMacro() && caption.empty()) caption = "(deleted macro)";
  return caption + " [" + FunctionCode(slot, number) + ", " + ButtonKindText(slot) + "]";
}

}  // namespace kz::settings

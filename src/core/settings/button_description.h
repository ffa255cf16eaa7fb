#pragma once
// What a button's assignment reads as outside the button page: "caption [function code, kind]",
// the same for every command that lists buttons.
#include <functional>
#include <string>

#include "settings/button_model.h"

namespace kz::settings {

// "macro", "key combination", "key" or "default".
std::string ButtonKindText(const ButtonSlot& slot);

// The caption, "[", the function code, ", ", the kind and "]". A macro whose row is gone reads
// "(deleted macro)". A factory function's caption is a text of the program, handed through
// `translate` (when given) for the user's language; macro names and key names are not.
std::string ButtonDescription(const ButtonModel& buttons, int number,
                              const std::function<std::string(const std::string&)>& translate = {});

}  // namespace kz::settings

#pragma once
// Keys written as text, as the tool takes them and a macro's readable form writes them: the names
// of the key table, matched without regard to ASCII case and blanks ("Caps Lock", "capslock"),
// and the short names of the left modifier keys the recorder records.
#include <string>
#include <utility>
#include <vector>

namespace kz::settings {

// Lower case, blanks and tabs removed: the form names are compared in.
std::string KeyLookupForm(const std::string& text);

// The virtual key of a name; 0 when no key the mouse has a code for goes by it.
int VirtualKeyOfName(const std::string& name);

// How a key is written as text (a modifier by its short name); "" for a key without a name the
// mouse has a code for.
std::string KeyTextName(int virtualKey);

// Every name a key can be written as, once, with the key's name in the table: the short
// modifier names first, then the table's names in table order.
std::vector<std::pair<std::string, std::string>> KeyNameList();

}  // namespace kz::settings

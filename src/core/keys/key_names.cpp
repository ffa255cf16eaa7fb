#include "keys/key_names.h"

#include <set>

#include "keys/key_codes.h"

namespace kz::settings {
namespace {

struct KeyAlias {
  const char* name;
  int virtualKey;
};
// The keys the recorder records for a modifier pressed on the left side.
constexpr KeyAlias kAliases[] = {{"shift", 0xA0}, {"ctrl", 0xA2}, {"control", 0xA2}, {"alt", 0xA4}, {"win", 0x5B}};

}  // namespace

std::string KeyLookupForm(const std::string& text) {
  std::string form;
  for (char c : text) {
    if (c == ' ' || c == '\t') continue;
    form += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return form;
}

int VirtualKeyOfName(const std::string& name) {
  const std::string form = KeyLookupForm(name);
  if (form.empty()) return 0;
  for (const KeyAlias& alias : kAliases)
    if (form == alias.name) return alias.virtualKey;
  for (int position = 0; KeyCodeTable[position].virtualKey != -1; ++position) {
    const KeyCodeEntry& entry = KeyCodeTable[position];
    // Entries without a virtual key ("Grave A") stand for nothing the mouse could be told.
    if (entry.virtualKey > 0 && form == KeyLookupForm(entry.name) && DeviceKeyCodeOf(entry.virtualKey) != 0)
      return entry.virtualKey;
  }
  return 0;
}

std::string KeyTextName(int virtualKey) {
  for (const KeyAlias& alias : kAliases)
    if (alias.virtualKey == virtualKey) return alias.name;
  if (DeviceKeyCodeOf(virtualKey) == 0) return {};
  return KeyLookupForm(KeyNameOf(virtualKey));
}

std::vector<std::pair<std::string, std::string>> KeyNameList() {
  std::vector<std::pair<std::string, std::string>> names;
  for (const KeyAlias& alias : kAliases) names.emplace_back(alias.name, KeyNameOf(alias.virtualKey));
  std::set<std::string> listed;
  for (int position = 0; KeyCodeTable[position].virtualKey != -1; ++position) {
    const KeyCodeEntry& entry = KeyCodeTable[position];
    const std::string form = KeyLookupForm(entry.name);
    // A name is listed once, and only when it stands for a key the mouse has a code for.
    if (entry.virtualKey <= 0 || VirtualKeyOfName(form) != entry.virtualKey || !listed.insert(form).second) continue;
    names.emplace_back(form, entry.name);
  }
  return names;
}

}  // namespace kz::settings

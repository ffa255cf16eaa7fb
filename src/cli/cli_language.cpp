// The tool's messages in the user's language: the texts the tool shares with the window are
// Chinese; with English chosen they are shown as the window shows them.
#include "cli_commands.h"

#include <atomic>
#include <map>
#include <string>

#include "base/language.h"

namespace kz::cli {

namespace {
// The tool's own, set once before any command runs; the core holds no language of its own.
std::atomic<bool> english{false};
}  // namespace

void ChooseLanguage(Language language) { english = language == Language::kEnglish; }

std::string Say(const std::string& text) {
  if (!english) return text;
  static const std::map<std::string, std::string> table = {
#include "english_table.inc"
  };
  auto it = table.find(text);
  return it == table.end() ? text : it->second;
}

}  // namespace kz::cli

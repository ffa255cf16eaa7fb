/*
 * The language comes from the setting first, then from the "language" file in the data folder, and
 * Chinese otherwise; RememberLanguage writes that file in the form Parse reads back.
 */
#include "base/language.h"

#include "base/paths.h"

namespace kz {
namespace {

constexpr const char* kLanguageFile = "language";

// Trailing newlines, blanks and carriage returns are cut, so the "en\n" written below reads as
// "en"; on false, `language` is left unchanged.
bool Parse(std::string text, Language& language) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) text.pop_back();
  if (text == "en") language = Language::kEnglish;
  else if (text == "zh") language = Language::kChinese;
  else return false;
  return true;
}

}  // namespace

Language ChosenLanguage(const std::string& dataDir, const std::string& setting) {
  Language language = Language::kChinese;
  if (Parse(setting, language)) return language;
  std::string text;
  // dataDir is joined to the file name without a separator, so it is expected to end in one.
  if (!dataDir.empty() && paths::ReadOwnFile(dataDir + kLanguageFile, text) && Parse(text, language)) return language;
  return Language::kChinese;
}

bool RememberLanguage(const std::string& dataDir, Language language) {
  if (dataDir.empty()) return false;
  return paths::WriteFileAtomic(dataDir + kLanguageFile, language == Language::kEnglish ? "en\n" : "zh\n", 0600);
}

}  // namespace kz

// A macro typed as text (the tool's --events) and the key names it uses; the stored form typed by
// a user goes through the same reader as a stored row, only refused for what a row would skip.
#include <gtest/gtest.h>

#include "keys/key_codes.h"
#include "keys/key_names.h"
#include "macro/macro_text.h"

namespace kz::macro {
namespace {

TEST(KeyNames, NamesMatchWithoutCaseOrBlanksAndEveryListedNameReadsBack) {
  const struct {
    const char* name;
    int virtualKey;
  } cases[] = {{"a", 0x41}, {"A", 0x41}, {"Caps Lock", 0x14}, {"capslock", 0x14}, {" CAPS  LOCK ", 0x14},
               {"ctrl", 0xA2}, {"Control", 0xA2}, {"shift", 0xA0}, {"win", 0x5B}, {"alt", 0xA4},
               {"grave a", 0}, {"frob", 0}, {"", 0}, {"  ", 0}};
  for (const auto& c : cases) EXPECT_EQ(settings::VirtualKeyOfName(c.name), c.virtualKey) << c.name;

  const auto names = settings::KeyNameList();
  ASSERT_GT(names.size(), 100u);
  for (const auto& [name, keyName] : names) {
    const int key = settings::VirtualKeyOfName(name);
    ASSERT_NE(key, 0) << name;
    EXPECT_NE(settings::DeviceKeyCodeOf(key), 0) << name;
    // What a readable text writes for the key names the same key.
    EXPECT_EQ(settings::VirtualKeyOfName(settings::KeyTextName(key)), key) << name;
  }
  EXPECT_EQ(settings::KeyTextName(0xA2), "ctrl");
  EXPECT_EQ(settings::KeyTextName(0x12), "");  // the generic ALT has no code on the mouse
}

TEST(MacroText, ReadableAndStoredFormsGiveTheRecordersEvents) {
  const struct {
    std::string text;
    std::vector<MacroEvent> events;
  } cases[] = {
      {"a", {{0x41, 1, 0}, {0x41, 0, 0}}},
      {"ctrl+c,100ms,a",
       {{0xA2, 1, 0}, {0x43, 1, 0}, {0x43, 0, 0}, {0xA2, 0, 100}, {0, 0, 100}, {0x41, 1, 0}, {0x41, 0, 0}}},
      {"a, 40ms ,60MS", {{0x41, 1, 0}, {0x41, 0, 100}, {0, 0, 100}}},  // pauses in a row are one
      {"65,1,0;0,0,30;65,0,0;", {{65, 1, 0}, {0, 0, 30}, {65, 0, 0}}},
      {"65,1,0;65,0,65535", {{65, 1, 0}, {65, 0, 65535}}},  // no closing ";"
  };
  for (const auto& c : cases) {
    std::vector<MacroEvent> events;
    EXPECT_EQ(ParseMacroText(c.text, events), "") << c.text;
    EXPECT_EQ(events, c.events) << c.text;
  }
}

TEST(MacroText, RefusalsNameTheItemOrRow) {
  const struct {
    std::string text, problem;
  } cases[] = {
      {" ", "is empty"},
      {"a,,b", "item 2 is empty"},
      {"100ms,a", "item 1: a pause cannot come before the first key"},
      {"a,ctrl+", "item 2: a key is missing in \"ctrl+\""},
      {"a,frob", "item 2: unknown key \"frob\"; kzmousectl macro keys lists the names"},
      {"a,40000ms,30000ms", "item 3: a pause is 1 to 65535 ms, pauses in a row together too (got \"30000ms\")"},
      {"0,0,5;", "has no key"},
      // A row the database reader would skip or read with a guess is refused.
      {"65,1,0;65,0", "row 2 (\"65,0\"): a stored row is three numbers KEY,DOWN,DELAY"},
      {"65,1,0;;", "row 2 (\"\"): a stored row is three numbers KEY,DOWN,DELAY"},
      {"65,1,0x;", "row 1 (\"65,1,0x\"): a stored row is three numbers KEY,DOWN,DELAY"},
      {"65,1,0,9;", "row 1 (\"65,1,0,9\"): a stored row is three numbers KEY,DOWN,DELAY"},
      {"65,+1,0;", "row 1 (\"65,+1,0\"): a stored row is three numbers KEY,DOWN,DELAY"},
      // Rows a stored text may hold but the mouse cannot take.
      {"65,1,0;300,0,0;", "row 2 (\"300,0,0\"): virtual key 300 has no key code on the mouse"},
      {"65,2,0;", "row 1 (\"65,2,0\"): DOWN is 1 (press) or 0 (release)"},
      {"65,1,0;0,1,5;", "row 2 (\"0,1,5\"): a delay row (KEY 0) has DOWN 0"},
      {"65,1,65536;", "row 1 (\"65,1,65536\"): DELAY is 0 to 65535 ms"},
  };
  for (const auto& c : cases) {
    std::vector<MacroEvent> events{{1, 1, 1}};
    EXPECT_EQ(ParseMacroText(c.text, events), c.problem) << c.text;
  }
  std::string sixtyOne;
  for (int i = 0; i < 61; ++i) sixtyOne += "65,1,0;";
  std::vector<MacroEvent> events;
  EXPECT_EQ(ParseMacroText(sixtyOne, events), "gives 61 key rows; a macro holds at most 60");
}

TEST(MacroText, StoredRowsAreReadAsBeforeAndTheirFlawsNamed) {
  const MacroValueRead read = ReadMacroValue(" 65, +1 ,-3x;66,1;67,0,5;");
  EXPECT_EQ(read.events, (std::vector<MacroEvent>{{65, 1, -3}, {67, 0, 5}}));
  ASSERT_EQ(read.problems.size(), 2u);
  EXPECT_EQ(read.problems[0].row, 1);
  EXPECT_EQ(read.problems[1].row, 2);
  EXPECT_EQ(read.problems[1].text, "66,1");
  EXPECT_TRUE(ReadMacroValue("65,1,0;-2147483648,0,2147483647;").problems.empty());
  EXPECT_EQ(ReadMacroValue("2147483648,0,0;").problems.size(), 1u);
}

TEST(MacroText, ReadableTextReadsBackAsTheSameEvents) {
  const std::string texts[] = {"ctrl+c,100ms,a", "shift+alt+f1,65535ms,b", "ctrl++", "a"};
  for (const std::string& text : texts) {
    std::vector<MacroEvent> events;
    ASSERT_EQ(ParseMacroText(text, events), "") << text;
    const std::optional<std::string> written = ReadableMacroText(events);
    ASSERT_TRUE(written.has_value()) << text;
    std::vector<MacroEvent> again;
    ASSERT_EQ(ParseMacroText(*written, again), "") << *written;
    EXPECT_EQ(again, events) << text;
  }
  EXPECT_EQ(ReadableMacroText({}), "");
  // Recorded rows that no item writes: a release without its press, a pause without its row.
  EXPECT_EQ(ReadableMacroText({{0x41, 0, 0}}), std::nullopt);
  EXPECT_EQ(ReadableMacroText({{0x41, 1, 0}, {0x41, 0, 50}}), std::nullopt);
  EXPECT_EQ(ReadableMacroText({{0x12, 1, 0}, {0x12, 0, 0}}), std::nullopt);
}

}  // namespace
}  // namespace kz::macro

/*
 * Converts macros between three forms: the stored "KEY,DOWN,DELAY;" text, the editing list's rows,
 * and the hex key texts sent to the mouse. ReadMacroValue splits the text at ';' into pieces and
 * at ',' into fields. It reads each field leniently with ReadNumber but checks it strictly with
 * IsWholeNumber, so a row can be read and still be reported. BuildMacroBlocks groups the key rows'
 * MacroEventText strings into blocks of kEventsPerBlock.
 */
#include "macro/macro_event.h"

#include <climits>
#include <cstdio>
#include <optional>

#include "keys/key_codes.h"

namespace kz::macro {

std::string FormatMacroValue(const std::vector<MacroEvent>& events) {
  std::string text;
  char record[48];
  for (const MacroEvent& event : events) {
    // 48 bytes hold three ints of at most 11 characters each, plus separators. {65,1,0} gives
    // "65,1,0;".
    std::snprintf(record, sizeof record, "%d,%d,%d;", event.key, event.down, event.delay);
    text += record;
  }
  return text;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// atoi-like, but a field without any digit is no number at all.
std::optional<int> ReadNumber(std::string_view field) {
  size_t i = 0;
  while (i < field.size() && IsBlank(field[i])) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  if (i >= field.size() || field[i] < '0' || field[i] > '9') return std::nullopt;
  long long value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
    value = value * 10 + (field[i] - '0');
    // Capping at INT_MAX + 1 stops overflow on long digit runs while still letting "-2147483648"
    // reach INT_MIN. "99999999999" ends as INT_MAX.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  return static_cast<int>(value);
}

// Nothing but an optional "-" and digits, within the int range.
bool IsWholeNumber(std::string_view field) {
  // "+5", " 5" and "5a" are not whole numbers here, though ReadNumber reads them.
  size_t i = field.empty() || field[0] != '-' ? 0 : 1;
  if (i >= field.size()) return false;
  long long value = 0;
  for (; i < field.size(); ++i) {
    if (field[i] < '0' || field[i] > '9') return false;
    value = value * 10 + (field[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) return false;
  }
  return field[0] == '-' ? -value >= INT_MIN : value <= INT_MAX;
}

}  // namespace

MacroValueRead ReadMacroValue(std::string_view text) {
  MacroValueRead read;
  size_t start = 0;
  int row = 0;
  while (start < text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(start, end - start);
    // A trailing ';' ends the loop without an empty piece, but ";;" in the middle gives an empty
    // piece that becomes a problem row.
    start = end + 1;
    ++row;

    std::optional<int> numbers[3];
    size_t fieldStart = 0;
    int count = 0;
    bool exact = true;
    // Using <= lets a trailing comma produce an empty last field, so "1,2," counts three fields
    // but is not read as an event.
    while (fieldStart <= piece.size()) {
      size_t comma = piece.find(',', fieldStart);
      if (comma == std::string_view::npos) comma = piece.size();
      const std::string_view field = piece.substr(fieldStart, comma - fieldStart);
      if (count < 3) numbers[count] = ReadNumber(field);
      exact = exact && count < 3 && IsWholeNumber(field);
      ++count;
      fieldStart = comma + 1;
    }
    // Fields past the third are ignored, so "65,1,20,9" still yields an event but is reported.
    if (count >= 3 && numbers[0] && numbers[1] && numbers[2])
      read.events.push_back({*numbers[0], *numbers[1], *numbers[2]});
    if (!exact || count != 3)
      read.problems.push_back({row, std::string(piece), "a stored row is three numbers KEY,DOWN,DELAY"});
  }
  return read;
}

std::vector<MacroEvent> ParseMacroValue(std::string_view text) { return ReadMacroValue(text).events; }

std::string MacroEventText(const MacroEvent& event) {
  if (event.IsDelayRow()) return std::string();
  // A negative pause cannot be meant; it would otherwise go out as 65 seconds.
  int delay = event.delay <= 0 ? 8 : event.delay;
  char text[24];
  // A delay of 300 is 0x012C, so its press goes out as "81 kk 01 2C".
  std::snprintf(text, sizeof text, "%s %02X %02X %02X", event.down != 0 ? "81" : "82",
                settings::DeviceKeyCodeOf(event.key), (delay >> 8) & 0xFF, delay & 0xFF);
  return text;
}

std::vector<std::string> BuildMacroBlocks(const std::vector<MacroEvent>& events) {
  std::vector<std::string> blocks;
  std::string block;
  int inBlock = 0;
  for (const MacroEvent& event : events) {
    if (event.IsDelayRow()) continue;
    block += MacroEventText(event) + " ";
    // 20 key rows give one block of 15 and one of 5. Each text, the last one included, ends with a
    // blank.
    if (++inBlock == kEventsPerBlock) {
      blocks.push_back(std::move(block));
      block.clear();
      inBlock = 0;
    }
  }
  if (!block.empty()) blocks.push_back(std::move(block));
  return blocks;
}

int KeyEventCount(const std::vector<MacroEvent>& events) {
  int count = 0;
  for (const MacroEvent& event : events)
    if (!event.IsDelayRow()) ++count;
  return count;
}

std::string MacroEventTypeText(const MacroEvent& event) {
  if (event.IsDelayRow()) return "Delay";
  return event.down != 0 ? "Down" : "Up";
}

std::string MacroEventValueText(const MacroEvent& event) {
  if (event.IsDelayRow()) return std::to_string(event.delay) + "ms";
  return settings::KeyNameOf(event.key);
}

}  // namespace kz::macro

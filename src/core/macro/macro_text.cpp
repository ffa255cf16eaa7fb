/*
 * Turns the text a user types for a macro into MacroEvent rows, and turns rows back into readable
 * text. ParseMacroText picks the form by whether the text holds a ";". ParseStored hands the
 * stored form to ReadMacroValue and then checks each row against what the mouse can take.
 * ParseReadable splits a comma list into items, each a pause (PauseOf) or a key combination
 * (KeysOf). ReadableMacroText walks rows in the nested press/release pattern ParseReadable makes,
 * and keeps its text only if ParseReadable gives back the same rows.
 */
#include "macro/macro_text.h"

#include <charconv>

#include "keys/key_codes.h"
#include "keys/key_names.h"
#include "macro/macro_sets.h"

namespace kz::macro {
namespace {

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

// Empty pieces are kept: "a,,b" gives three parts, a trailing separator gives a last empty part,
// and an empty text gives one empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// The pause of an item such as "100ms": its milliseconds (maybe out of range), or nothing when
// the item is not a pause at all.
std::optional<long long> PauseOf(const std::string& item) {
  // Items shorter than three characters are never a pause, so "ms" alone goes on to be looked up
  // as a key name.
  if (item.size() < 3 || settings::KeyLookupForm(item.substr(item.size() - 2)) != "ms") return std::nullopt;
  const std::string digits = item.substr(0, item.size() - 2);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  long long value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Only too many digits fail to read.
  return ec == std::errc() && end == digits.data() + digits.size() ? value : kMaxPauseMs + 1LL;
}

// The keys of one item: "ctrl+c" gives ctrl and c, "ctrl++" ctrl and the + key.
std::vector<std::string> KeysOf(const std::string& item) {
  std::vector<std::string> keys = Split(item, '+');
  // Two empty pieces at the end are read as the + key: "ctrl++" splits into "ctrl", "", "" and
  // becomes "ctrl", "+", and "+" alone splits into "", "" and becomes "+".
  if (keys.size() >= 2 && keys.back().empty() && keys[keys.size() - 2].empty()) {
    keys.pop_back();
    keys.back() = "+";
  }
  for (std::string& key : keys) key = TrimName(key);
  return keys;
}

std::string ParseReadable(const std::string& text, std::vector<MacroEvent>& events) {
  const std::vector<std::string> items = Split(text, ',');
  for (size_t n = 0; n < items.size(); ++n) {
    const std::string item = TrimName(items[n]);
    const std::string where = "item " + std::to_string(n + 1);
    if (item.empty()) return where + " is empty";
    if (std::optional<long long> pause = PauseOf(item)) {
      if (events.empty()) return where + ": a pause cannot come before the first key";
      // One pause between two keys, whatever way it was written.
      const long long total = *pause + (events.back().IsDelayRow() ? events.back().delay : 0);
      // This refuses "0ms", and in "a,60000ms,6000ms" it refuses the second pause, whose total is
      // 66000.
      if (*pause < 1 || total > kMaxPauseMs)
        return where + ": a pause is 1 to 65535 ms, pauses in a row together too (got " + Quote(item) + ")";
      // For "a,100ms,50ms", after 100ms the release of a carries 100 and a delay row of 100
      // follows; at 50ms that row is dropped, the release gets 150, and one delay row of 150 takes
      // its place.
      if (events.back().IsDelayRow()) events.pop_back();
      events.back().delay = static_cast<int>(total);
      events.push_back({0, 0, static_cast<int>(total)});
      continue;
    }
    std::vector<int> keys;
    for (const std::string& name : KeysOf(item)) {
      if (name.empty()) return where + ": a key is missing in " + Quote(item);
      const int key = settings::VirtualKeyOfName(name);
      if (key == 0) return where + ": unknown key " + Quote(name) + "; kzmousectl macro keys lists the names";
      keys.push_back(key);
    }
    // Rows are added only after every name of the item is known; "ctrl+c" gives ctrl down, c down,
    // then c up, ctrl up.
    for (int key : keys) events.push_back({key, 1, 0});
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) events.push_back({*key, 0, 0});
  }
  return {};
}

// Why the mouse cannot take a row; empty when it can.
std::string RowProblem(const MacroEvent& event) {
  // Key 0 passes as the delay-row key; any other key must lie in 0..255 and have a device key
  // code.
  if (event.key < 0 || event.key > 0xFF || (event.key > 0 && settings::DeviceKeyCodeOf(event.key) == 0))
    return "virtual key " + std::to_string(event.key) + " has no key code on the mouse";
  if (event.down != 0 && event.down != 1) return "DOWN is 1 (press) or 0 (release)";
  if (event.key == 0 && event.down != 0) return "a delay row (KEY 0) has DOWN 0";
  if (event.delay < 0 || event.delay > kMaxPauseMs) return "DELAY is 0 to 65535 ms";
  return {};
}

std::string ParseStored(const std::string& text, std::vector<MacroEvent>& events) {
  const MacroValueRead read = ReadMacroValue(text);
  auto where = [](int row, const std::string& piece) {
    return "row " + std::to_string(row) + " (" + Quote(piece) + "): ";
  };
  if (!read.problems.empty()) {
    const MacroValueProblem& first = read.problems.front();
    return where(first.row, first.text) + first.reason;
  }
  // Without problems every piece is one event, in order.
  std::vector<std::string> pieces = Split(text, ';');
  // A text ending in ";" leaves an empty last piece, which is not a row.
  if (pieces.back().empty()) pieces.pop_back();  // the closing ";"
  // Pieces are matched to events by index only to quote the row's own text in the message;
  // bounding by both sizes keeps the indexing in range.
  for (size_t n = 0; n < read.events.size() && n < pieces.size(); ++n)
    if (std::string problem = RowProblem(read.events[n]); !problem.empty())
      return where(static_cast<int>(n + 1), pieces[n]) + problem;
  events = read.events;
  return {};
}

}  // namespace

std::string ParseMacroText(const std::string& text, std::vector<MacroEvent>& events) {
  events.clear();
  if (TrimName(text).empty()) return "is empty";
  std::string problem = text.find(';') != std::string::npos ? ParseStored(text, events) : ParseReadable(text, events);
  if (!problem.empty()) return problem;
  // The limit applies to what KeyEventCount counts over the rows, not to the number of items; a
  // single "ctrl+c" item already makes four rows.
  const int keyRows = KeyEventCount(events);
  if (keyRows == 0) return "has no key";
  if (keyRows > kMaxMacroKeyEvents)
    return "gives " + std::to_string(keyRows) + " key rows; a macro holds at most " +
           std::to_string(kMaxMacroKeyEvents);
  return {};
}

std::optional<std::string> ReadableMacroText(const std::vector<MacroEvent>& events) {
  if (events.empty()) return std::string();
  std::string text;
  for (size_t i = 0; i < events.size();) {
    size_t held = 0;  // presses in a row: the keys of one item
    while (i + held < events.size() && !events[i + held].IsDelayRow() && events[i + held].down == 1 &&
           events[i + held].delay == 0)
      ++held;
    // Nothing can be written when the run starts with a release or a delay row, or when fewer rows
    // remain than its releases need.
    if (held == 0 || i + 2 * held > events.size()) return std::nullopt;
    std::string item;
    for (size_t k = 0; k < held; ++k) {
      const MacroEvent& press = events[i + k];
      // Releases mirror presses: with held 2 at i 0, press 0 pairs with row 3 and press 1 with row
      // 2.
      const MacroEvent& release = events[i + 2 * held - 1 - k];
      const std::string name = settings::KeyTextName(press.key);
      // Only the last release may carry the pause that follows the item.
      if (release.IsDelayRow() || release.down != 0 || release.key != press.key || (k > 0 && release.delay != 0) ||
          name.empty())
        return std::nullopt;
      item += (k > 0 ? "+" : "") + name;
    }
    text += (text.empty() ? "" : ",") + item;
    const int pause = events[i + 2 * held - 1].delay;
    i += 2 * held;
    if (pause != 0) {
      // The delay row must match the release's delay exactly; otherwise the pause cannot be
      // written without changing the rows.
      if (i >= events.size() || events[i] != MacroEvent{0, 0, pause}) return std::nullopt;
      text += "," + std::to_string(pause) + "ms";
      ++i;
    }
  }
  // Only a text that reads back as these very events (a name holding "," or ";" does not).
  std::vector<MacroEvent> again;
  // A ";" would make ParseMacroText read the text in the stored form, so such a text is refused as
  // well.
  if (text.find(';') != std::string::npos || !ParseReadable(text, again).empty() || again != events)
    return std::nullopt;
  return text;
}

}  // namespace kz::macro

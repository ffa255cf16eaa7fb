#pragma once
// A macro written as text by a user: the readable form "ctrl+c,100ms,a" and the stored form
// "KEY,DOWN,DELAY;" (told apart by a ";"), read into the events the recorder would have made, and
// events written back in the readable form.
//
// The readable form is a comma list of items: a key ("a"), keys joined by "+" ("ctrl+c": pressed
// in order, released in reverse order; "ctrl++" is ctrl and the + key), or a pause ("100ms",
// 1 to 65535 ms) after the key before it, stored as the recorder stores one: as that row's delay
// and as a delay row. Pauses in a row add up; a pause cannot come first. Key names are those of
// keys/key_names.h.
#include <optional>
#include <string>
#include <vector>

#include "macro/macro_event.h"

namespace kz::macro {

// The mouse takes a delay as 16 bits.
inline constexpr int kMaxPauseMs = 0xFFFF;

// Reads either form into `events`. Empty when the text gives a macro the mouse can play, else
// why not, written to follow the name of where the text came from ("item 2 is empty", "gives 62
// key rows; a macro holds at most 60"). A stored-form text is read by ReadMacroValue and refused
// for any piece it names, or for a row the mouse cannot take (a key without a device code, DOWN
// other than 0 or 1, a delay row pressed, a delay outside 0..65535).
std::string ParseMacroText(const std::string& text, std::vector<MacroEvent>& events);

// The events in the readable form, when they can be written that way: each item's presses and
// releases nested, every pause followed by its delay row, and a text that reads back as these
// very events. "" for no events.
std::optional<std::string> ReadableMacroText(const std::vector<MacroEvent>& events);

}  // namespace kz::macro

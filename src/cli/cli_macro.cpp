// The macro command of kzmousectl: the current user's macro sets and macros under the macro
// manager's name rules, with the events given as text instead of recorded from the keyboard.
#include "cli_commands.h"
#include "cli_store.h"

#include "keys/key_names.h"
#include "macro/macro_event.h"
#include "macro/macro_sets.h"
#include "macro/macro_store.h"
#include "macro/macro_text.h"
#include "macro/open_macro.h"
#include "settings/button_commands.h"
#include "store/database.h"

#include <json/json.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <ostream>

namespace kz::cli {

namespace {

using macro::MacroEvent;

// Printed for "macro --help" through the registration at the end of the file. The limits it states
// must agree with the checks below: names are checked against macro::kMaxNameCharacters and plays
// against macro::kMinPlays and macro::kMaxPlays, and the --repeat message repeats "1 to 255" as
// fixed text.
constexpr const char* kUsage =
    "usage: kzmousectl macro set add NAME\n"
    "       kzmousectl macro set list [--json]\n"
    "       kzmousectl macro set rm NAME\n"
    "       kzmousectl macro add SET NAME --events TEXT [--repeat 1-255]\n"
    "       kzmousectl macro show NAME [--json]\n"
    "       kzmousectl macro list [--json]\n"
    "       kzmousectl macro rm NAME\n"
    "       kzmousectl macro keys\n"
    "Sets and macros are the current user's. Names are trimmed and hold 1 to 64 characters; a set\n"
    "name is unique among the user's sets, a macro name among the user's macros of every set.\n"
    "\"set list\" gives the sets in table order with their macro counts. \"set rm\" deletes the set\n"
    "only: its macros stay, as buttons may use them, and \"macro list\" still shows them.\n"
    "TEXT is a comma list of keys and pauses:\n"
    "  a        press and release A\n"
    "  ctrl+c   press Control, press C, release C, release Control (any keys joined by +: pressed\n"
    "           in order, released in reverse order)\n"
    "  100ms    a pause of 1 to 65535 ms after the key before it, stored as the recorder stores\n"
    "           one: as that row's delay and as a delay row; pauses in a row add up, and a pause\n"
    "           cannot come first\n"
    "Key names are those \"macro keys\" lists (case and blanks do not matter); shift, ctrl, alt and\n"
    "win are the left modifier keys. Names holding \",\" or \";\" only work in \"button set N key\".\n"
    "A TEXT holding \";\" is the stored form instead, as \"macro show\" prints it: KEY,DOWN,DELAY;\n"
    "per row (virtual-key code, 1 press or 0 release, pause in ms; KEY 0 is a delay row).\n"
    "A macro holds at most 60 key rows (presses and releases).\n"
    "--repeat N plays the macro N times (repeat on); without it the macro plays once.\n"
    "show prints the set, the plays, the events as TEXT and in the stored form, each row, and the\n"
    "key blocks a button sends for it; rm deletes the macro (buttons set to it no longer send it,\n"
    "and rm names them); list gives every macro of the user with its set.\n"
    "Exit codes: 0 done, 1 failure, 2 refused (a bad argument, an unknown or taken name).";

// Every refusal of the arguments ends here with kExitUsage, the problem text followed by a pointer
// to the help text.
int Usage(const Invocation& call, const std::string& problem) {
  return Fail(call, kExitUsage, problem + " (see kzmousectl macro --help)");
}

// Puts double quotes around the ShowableText form so a message shows where a user's argument
// begins and ends, blanks included.
std::string Quote(const std::string& text) { return "\"" + ShowableText(text) + "\""; }

// Two-space indentation, UTF-8 written as is rather than as escapes, and a final newline so JSON
// output ends the way the text output does.
std::string JsonText(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value) + "\n";
}

// Pads the label to a 20-column field, counted in bytes; a label of 20 or more bytes still gets
// one space. Example: "device block 1" is 14 bytes and gets 6 spaces, a 22-byte label gets 1.
void Row(std::ostream& out, const std::string& name, const std::string& value) {
  out << name << std::string(name.size() < 20 ? 20 - name.size() : 1, ' ') << value << "\n";
}

// ---- the store ----

struct Store {
  // Declared before services because services is built from it, and members are constructed in
  // declaration order.
  QueueDispatcher dispatcher;
  std::unique_ptr<app::Services> services = MakeToolServices(dispatcher);
  // Stays empty until Open succeeds; actions reach it only through WithStore, which opens the
  // store first.
  std::optional<macro::MacroSets> sets;

  // Binds the set manager to the session's user only once the tool store has opened; on failure
  // sets stays empty and WithStore returns kExitFailure without a message of its own.
  bool Open(const Invocation& call) {
    if (!OpenToolStore(call, *services)) return false;
    sets.emplace(services->db, services->session.UserName());
    return true;
  }
  store::Database& Db() { return services->db; }
};

// One macro of the user, joined with its set's name and its stored events and repeat settings, as
// show and list need them.
struct MacroInfo {
  long long id = 0;
  std::string name, guid, setGuid;
  std::optional<std::string> setName;  // nothing once the set is deleted
  macro::StoredMacro stored;
};

// The user's macros in table order, or the one with `onlyId`.
std::vector<MacroInfo> UserMacros(Store& store, long long onlyId = 0) {
  // Set names are keyed by guid, so each macro row finds its set in one lookup. A guid with no set
  // leaves setName empty, which is how a macro whose set was deleted is shown.
  std::map<std::string, std::string> setNames;
  for (const macro::MacroSetRow& set : store.sets->UserSets()) setNames.emplace(set.guid, set.name);
  store::Recordset rs(store.Db());
  // A failed query gives an empty list. Show then reports the macro as unknown, and List prints
  // that the user has no macros.
  if (!rs.Open("select * from macro_set_detail2 where user_name=? order by ID", {store.sets->User()})) return {};
  std::vector<MacroInfo> macros;
  for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
    MacroInfo info;
    rs.GetFieldValue(0, info.id);
    // onlyId 0 means every macro. Otherwise every row of the user is still read and the others are
    // skipped here, before their names or events are loaded.
    if (onlyId != 0 && info.id != onlyId) continue;
    rs.GetFieldValue(macro::kColMacroName, info.name);
    rs.GetFieldValue(macro::kColMacroGuid, info.guid);
    rs.GetFieldValue("mset_guid", info.setGuid);
    if (auto set = setNames.find(info.setGuid); set != setNames.end()) info.setName = set->second;
    // Loads the events and the repeat count and flag by id, separately from the row read above.
    macro::ReadStoredMacroById(store.Db(), info.id, info.stored);
    macros.push_back(std::move(info));
  }
  return macros;
}

// The plays shown come from the stored count and the repeat flag together, with the flag passed as
// 1 or 0.
int PlaysOf(const MacroInfo& info) { return macro::PlaysOf(info.stored.repeatCount, info.stored.repeatOn ? 1 : 0); }

// Text output marks a macro of a deleted set as "(deleted set)"; SetNameJson below gives JSON null
// for the same case.
std::string SetNameText(const MacroInfo& info) { return info.setName ? ShowableText(*info.setName) : "(deleted set)"; }

Json::Value SetNameJson(const MacroInfo& info) {
  return info.setName ? Json::Value(ValidUtf8(*info.setName)) : Json::Value();
}

// Example: 1 gives "1 macro", 0 gives "0 macros", 3 gives "3 macros".
std::string Plural(size_t count, const std::string& word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// The buttons of the user's profiles that are set to this macro.
std::vector<std::string> ButtonsUsing(Store& store, const std::string& guid) {
  // Each row of main2 is one profile of the user. The button columns are named btnN_marco_id
  // (spelled as the table has them) for N from 1 to settings::kButtonCount. If the query fails the
  // list is empty, and Remove then names no buttons.
  std::vector<std::string> buttons;
  store::Recordset rs(store.Db());
  if (!rs.Open("select * from main2 where user_name=? order by profile_id", {store.sets->User()})) return buttons;
  for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
    long long profile = 0;
    rs.GetFieldValue("profile_id", profile);
    for (int number = 1; number <= settings::kButtonCount; ++number) {
      std::string macroGuid;
      rs.GetFieldValue("btn" + std::to_string(number) + "_marco_id", macroGuid);
      // Buttons refer to a macro by its guid, not its id. Each match gives an entry such as
      // "profile 3 button 2".
      if (macroGuid == guid)
        buttons.push_back("profile " + std::to_string(profile) + " button " + std::to_string(number));
    }
  }
  return buttons;
}

// What is left after the options: exactly `count` plain arguments.
std::string CheckPositional(const std::vector<std::string>& args, size_t count, const std::string& needs) {
  // Runs after TakeFlag and TakeValue have removed the options they know, so any argument left
  // that starts with "--" is unknown. A bare "--" counts as a plain argument. This check comes
  // before the count, so a misspelled option is reported as such rather than as an unexpected
  // argument.
  for (const std::string& arg : args)
    if (arg.size() > 2 && arg.rfind("--", 0) == 0) return "unknown option " + Quote(arg);
  if (args.size() < count) return needs;
  // Example: with count 1 and arguments {"a", "b"}, the answer is: unexpected argument "b".
  if (args.size() > count) return "unexpected argument " + Quote(args[count]);
  // An empty answer means the arguments are fine; callers test problem.empty().
  return {};
}

std::string NameProblem(const std::string& what, const std::string& text) {
  // Only the trimmed name is checked, and its length is counted in characters, not bytes. Example:
  // a 65-character name with a limit of 64 gives "the set name has 65 characters; at most 64".
  // Taken names are found later, by CreateSet or CreateMacro.
  const std::string name = macro::TrimName(text);
  if (name.empty()) return "the " + what + " name is empty";
  if (int count = macro::CharacterCount(name); count > macro::kMaxNameCharacters)
    return "the " + what + " name has " + std::to_string(count) + " characters; at most " +
           std::to_string(macro::kMaxNameCharacters);
  return {};
}

int UnknownSet(const Invocation& call, const std::string& name) {
  // Quotes the name trimmed the same way NameProblem trims it, not the raw argument.
  return Fail(call, kExitUsage, "no macro set " + Quote(macro::TrimName(name)) + " (see kzmousectl macro set list)");
}

int UnknownMacro(const Invocation& call, const std::string& name) {
  return Fail(call, kExitUsage, "no macro " + Quote(macro::TrimName(name)) + " (see kzmousectl macro list)");
}

int StoreFailed(const Invocation& call, const std::string& what, Store& store) {
  // Appends the database's last error to the failed step, with kExitFailure instead of the usage
  // code.
  return Fail(call, kExitFailure, "cannot " + what + ": " + store.Db().GetLastErrorString());
}

// ---- the actions ----

int SetAdd(const Invocation& call, Store& store, const std::string& name) {
  // The name check for duplicates happens in CreateSet. Any result other than added or exists
  // counts as a store failure. On success the output shows CurrentSetName() rather than the
  // argument.
  switch (store.sets->CreateSet(name)) {
    case macro::NameResult::kAdded:
      *call.out << "added macro set " << ShowableText(store.sets->CurrentSetName()) << "\n";
      return kExitOk;
    case macro::NameResult::kExists:
      return Fail(call, kExitUsage, macro::kSetNameExists);
    default:
      return StoreFailed(call, "store the macro set", store);
  }
}

int SetList(const Invocation& call, Store& store, bool json) {
  // JSON and text output are built in the same pass. MacrosOfSet is queried once per set to count
  // its macros.
  const std::vector<macro::MacroSetRow> sets = store.sets->UserSets();
  Json::Value list(Json::arrayValue);
  std::string text;
  for (const macro::MacroSetRow& set : sets) {
    const size_t count = store.sets->MacrosOfSet(set.guid).size();
    Json::Value entry;
    entry["name"] = ValidUtf8(set.name);
    // Cast because Json::Value has no constructor taking size_t.
    entry["macros"] = static_cast<Json::UInt64>(count);
    list.append(entry);
    text += ShowableText(set.name) + " (" + Plural(count, "macro") + ")\n";
  }
  const std::string user = store.sets->User();
  if (json) {
    Json::Value v;
    v["user"] = ValidUtf8(user);
    v["sets"] = list;
    *call.out << JsonText(v);
  } else {
    *call.out << (sets.empty() ? "no macro sets of " + ShowableText(user) + "\n" : text);
  }
  return kExitOk;
}

int SetRemove(const Invocation& call, Store& store, const std::string& name) {
  std::optional<macro::MacroSetRow> set = store.sets->FindSet(name);
  if (!set) return UnknownSet(call, name);
  // Counted before the deletion so the message can say how many macros remain.
  const size_t count = store.sets->MacrosOfSet(set->guid).size();
  // Deletion acts on the current set, so the set must be selected first.
  store.sets->SelectSet(set->id);
  if (!store.sets->DeleteCurrentSet()) return StoreFailed(call, "delete the macro set", store);
  *call.out << "deleted macro set " << ShowableText(set->name);
  if (count > 0)
    *call.out << "; its " << Plural(count, "macro") << " stay, as buttons may use them (see kzmousectl macro list)";
  *call.out << "\n";
  return kExitOk;
}

int Add(const Invocation& call, Store& store, const std::string& setName, const std::string& name,
        const std::vector<MacroEvent>& events, std::optional<int> repeat) {
  // The set is looked up before the transaction starts, so an unknown set writes nothing.
  std::optional<macro::MacroSetRow> set = store.sets->FindSet(setName);
  if (!set) return UnknownSet(call, setName);
  // The row and its events together, or neither: a failed run leaves no empty macro behind.
  store::Transaction transaction(store.Db());
  // If no transaction could be started, the command fails before anything is written.
  if (!transaction.Active()) return StoreFailed(call, "store the macro", store);
  // The new macro goes into the current set, so this selection must come before CreateMacro.
  store.sets->SelectSet(set->id);
  long long id = 0;
  switch (store.sets->CreateMacro(name, &id)) {
    case macro::NameResult::kAdded:
      break;
    case macro::NameResult::kExists:
      return Fail(call, kExitUsage, macro::kMacroNameExists);
    default:
      return StoreFailed(call, "store the macro", store);
  }
  macro::OpenMacro open(store.Db());
  // Ties the editor to the new row with its set's id and guid. The parsed events then replace its
  // events as a whole.
  open.Load(id, set->id, set->guid);
  open.MutableEvents() = events;
  // Without --repeat, the repeat fields stay as Load left them, and the message below says the
  // macro plays once.
  if (repeat) {
    open.SetRepeatCount(*repeat);
    open.SetRepeatOn(true);
  }
  // The commit happens only after Save succeeds; a failure in either is reported as a store
  // failure.
  if (!open.Save() || !transaction.Commit()) return StoreFailed(call, "store the macro", store);
  // The plays shown come from the argument, not from reading the saved row back.
  const int plays = repeat.value_or(1);
  *call.out << "added macro " << ShowableText(macro::TrimName(name)) << " to set " << ShowableText(set->name) << ": "
            << Plural(static_cast<size_t>(macro::KeyEventCount(events)), "key row") << ", plays "
            << (plays == 1 ? "once" : std::to_string(plays) + " times") << "\n";
  return kExitOk;
}

// Example: a key row with a 100 ms delay ends in ", then 100 ms". Delay rows, and rows with no
// delay, show only their type and value.
std::string RowText(const MacroEvent& event) {
  std::string text = macro::MacroEventTypeText(event) + " " + macro::MacroEventValueText(event);
  return event.IsDelayRow() || event.delay == 0 ? text : text + ", then " + std::to_string(event.delay) + " ms";
}

int Show(const Invocation& call, Store& store, const std::string& name, bool json) {
  // FindMacro resolves the name, then UserMacros reloads that one id to get the set name and the
  // stored events. If that reload returns nothing, the macro is reported as unknown.
  std::optional<macro::MacroRow> row = store.sets->FindMacro(name);
  std::vector<MacroInfo> found = row ? UserMacros(store, row->id) : std::vector<MacroInfo>{};
  if (found.empty()) return UnknownMacro(call, name);
  const MacroInfo& info = found.front();
  const std::vector<MacroEvent>& events = info.stored.events;
  // Empty when the events cannot be written as TEXT; JSON then gives null and text output gives a
  // note.
  const std::optional<std::string> readable = macro::ReadableMacroText(events);
  const std::string stored = macro::FormatMacroValue(events);
  const std::vector<std::string> blocks = macro::BuildMacroBlocks(events);
  // Drops the last character of each non-empty block before printing; an empty block stays empty.
  auto trimmed = [](std::string block) { return block.empty() ? block : block.substr(0, block.size() - 1); };
  if (json) {
    Json::Value v;
    v["name"] = ValidUtf8(info.name);
    v["guid"] = ValidUtf8(info.guid);
    v["set"] = SetNameJson(info);
    v["repeatCount"] = info.stored.repeatCount;
    v["repeatOn"] = info.stored.repeatOn;
    v["plays"] = PlaysOf(info);
    v["keyRows"] = macro::KeyEventCount(events);
    v["events"] = readable ? Json::Value(*readable) : Json::Value();
    v["stored"] = stored;
    Json::Value rows(Json::arrayValue);
    for (const MacroEvent& event : events) {
      Json::Value r;
      r["key"] = event.key;
      r["down"] = event.down;
      r["delay"] = event.delay;
      r["type"] = macro::MacroEventTypeText(event);
      r["value"] = macro::MacroEventValueText(event);
      rows.append(r);
    }
    v["rows"] = rows;
    Json::Value blockList(Json::arrayValue);
    for (const std::string& block : blocks) blockList.append(trimmed(block));
    v["deviceBlocks"] = blockList;
    *call.out << JsonText(v);
    return kExitOk;
  }
  std::ostream& out = *call.out;
  Row(out, "macro", ShowableText(info.name));
  Row(out, "set", SetNameText(info));
  Row(out, "plays", std::to_string(PlaysOf(info)) + (info.stored.repeatOn ? " (repeat on)" : " (repeat off)"));
  Row(out, "key rows", std::to_string(macro::KeyEventCount(events)));
  // Three cases: no events, events that can be written as TEXT, and events that can only be shown
  // row by row.
  Row(out, "events", events.empty() ? "(none)" : readable ? *readable : "(not expressible as TEXT; see the rows)");
  Row(out, "stored", stored.empty() ? "(none)" : stored);
  // Rows and device blocks are numbered from 1 in the order they are stored.
  for (size_t n = 0; n < events.size(); ++n) Row(out, "row " + std::to_string(n + 1), RowText(events[n]));
  for (size_t n = 0; n < blocks.size(); ++n) Row(out, "device block " + std::to_string(n + 1), trimmed(blocks[n]));
  return kExitOk;
}

int List(const Invocation& call, Store& store, bool json) {
  const std::vector<MacroInfo> macros = UserMacros(store);
  if (json) {
    Json::Value list(Json::arrayValue);
    for (const MacroInfo& info : macros) {
      Json::Value entry;
      entry["name"] = ValidUtf8(info.name);
      entry["guid"] = ValidUtf8(info.guid);
      entry["set"] = SetNameJson(info);
      entry["keyRows"] = macro::KeyEventCount(info.stored.events);
      entry["plays"] = PlaysOf(info);
      list.append(entry);
    }
    Json::Value v;
    v["user"] = ValidUtf8(store.sets->User());
    v["macros"] = list;
    *call.out << JsonText(v);
    return kExitOk;
  }
  // With no macros only this line is printed, since the loop below then has nothing to do.
  if (macros.empty()) *call.out << "no macros of " << ShowableText(store.sets->User()) << "\n";
  for (const MacroInfo& info : macros)
    *call.out << ShowableText(info.name) << " (set " << SetNameText(info) << ", "
              << Plural(static_cast<size_t>(macro::KeyEventCount(info.stored.events)), "key row") << ", plays "
              << PlaysOf(info) << ")\n";
  return kExitOk;
}

int Remove(const Invocation& call, Store& store, const std::string& name) {
  // Buttons are collected before the deletion, matched by the macro's guid. The deletion leaves
  // their settings as they are; they are only named in the output.
  std::optional<macro::MacroRow> row = store.sets->FindMacro(name);
  if (!row) return UnknownMacro(call, name);
  const std::vector<std::string> buttons = ButtonsUsing(store, row->guid);
  if (!store.sets->DeleteMacro(row->id)) return StoreFailed(call, "delete the macro", store);
  *call.out << "deleted macro " << ShowableText(row->name) << "\n";
  if (!buttons.empty()) {
    std::string list;
    // Joins the entries with ", " and no separator before the first.
    for (const std::string& button : buttons) list += (list.empty() ? "" : ", ") + button;
    *call.out << "buttons still set to it, which no longer send it to the mouse: " << list
              << " (kzmousectl button set or reset changes them)\n";
  }
  return kExitOk;
}

int Keys(const Invocation& call) {
  // Needs no store, so it works without a database.
  for (const auto& [name, keyName] : settings::KeyNameList()) Row(*call.out, name, keyName);
  return kExitOk;
}

// Opens the store for an action that has passed every check of its arguments. `refuse` is the
// action's answer when the set or macro it needs is missing: without a database there is none,
// and that refusal must not leave a new database behind.
int WithStore(const Invocation& call, const std::function<int()>& refuse,
              const std::function<int(Store&)>& action) {
  // Building Store creates the services, but the database opens only in Open. When refuse is given
  // and no store exists, the refusal is returned without opening anything.
  Store store;
  if (refuse && !ToolStoreExists(*store.services)) return refuse();
  if (!store.Open(call)) return kExitFailure;
  return action(store);
}

// args is taken by value because the action word and the options are erased from it.
int RunSet(const Invocation& call, std::vector<std::string> args) {
  if (args.empty()) return Usage(call, "macro set needs an action: add, list or rm");
  const std::string action = args.front();
  args.erase(args.begin());
  if (action == "list") {
    const bool json = TakeFlag(args, "--json");
    if (std::string problem = CheckPositional(args, 0, ""); !problem.empty()) return Usage(call, problem);
    return WithStore(call, nullptr, [&](Store& store) { return SetList(call, store, json); });
  }
  // All argument checks run before WithStore, so bad arguments never open the database.
  if (action != "add" && action != "rm") return Usage(call, "unknown macro set action " + Quote(action));
  if (std::string problem = CheckPositional(args, 1, "macro set " + action + " needs a set name"); !problem.empty())
    return Usage(call, problem);
  const std::string name = args[0];
  if (action == "add") {
    // Only add checks the name's form; rm looks up the name as given and refuses through
    // UnknownSet.
    if (std::string problem = NameProblem("set", name); !problem.empty()) return Usage(call, problem);
    return WithStore(call, nullptr, [&](Store& store) { return SetAdd(call, store, name); });
  }
  // rm passes a refusal, so a missing database reports the set as unknown.
  return WithStore(
      call, [&] { return UnknownSet(call, name); },
      [&](Store& store) { return SetRemove(call, store, name); });
}

int RunMacro(const Invocation& call) {
  // A copy, because the action word and the options are erased from it.
  std::vector<std::string> args = call.args;
  if (args.empty()) return Usage(call, "macro needs an action");
  const std::string action = args.front();
  args.erase(args.begin());
  if (action == "set") return RunSet(call, std::move(args));
  if (action == "keys") {
    if (std::string problem = CheckPositional(args, 0, ""); !problem.empty()) return Usage(call, problem);
    return Keys(call);
  }
  if (action == "list") {
    const bool json = TakeFlag(args, "--json");
    if (std::string problem = CheckPositional(args, 0, ""); !problem.empty()) return Usage(call, problem);
    return WithStore(call, nullptr, [&](Store& store) { return List(call, store, json); });
  }
  if (action == "show" || action == "rm") {
    // --json is taken only for show. With rm it stays in args, and CheckPositional reports it as
    // an unknown option.
    const bool json = action == "show" && TakeFlag(args, "--json");
    if (std::string problem = CheckPositional(args, 1, "macro " + action + " needs a macro name"); !problem.empty())
      return Usage(call, problem);
    const std::string name = args[0];
    return WithStore(
        call, [&] { return UnknownMacro(call, name); },
        [&](Store& store) { return action == "show" ? Show(call, store, name, json) : Remove(call, store, name); });
  }
  if (action != "add") return Usage(call, "unknown macro action " + Quote(action));

  std::optional<std::string> eventsText, repeatText;
  std::string problem;
  // TakeValue returns false and fills in problem. Both options are removed before the positional
  // check, so they may come anywhere among the arguments.
  if (!TakeValue(args, "--events", eventsText, problem) || !TakeValue(args, "--repeat", repeatText, problem))
    return Usage(call, problem);
  if (problem = CheckPositional(args, 2, "macro add needs a set name and a macro name"); !problem.empty())
    return Usage(call, problem);
  // Checked after the argument count, so a missing name is reported before a missing --events.
  if (!eventsText) return Usage(call, "macro add needs --events TEXT");
  // Only the macro name's form is checked here. The set name is looked up once the store is open,
  // and a bad one is refused as an unknown set.
  if (problem = NameProblem("macro", args[1]); !problem.empty()) return Usage(call, problem);
  std::vector<MacroEvent> events;
  // Parsed before the store opens, so bad TEXT never touches the database. The whole message goes
  // through ShowableText because the problem may quote the user's text.
  if (problem = macro::ParseMacroText(*eventsText, events); !problem.empty())
    return Usage(call, ShowableText("--events " + problem));
  std::optional<int> repeat;
  if (repeatText) {
    // ParseRepeatCount gives nothing for text that is not a number; the range is then checked
    // against kMinPlays and kMaxPlays.
    std::optional<int> count = macro::OpenMacro::ParseRepeatCount(*repeatText);
    if (!count || *count < macro::kMinPlays || *count > macro::kMaxPlays)
      return Usage(call, "--repeat must be 1 to 255 (got " + Quote(*repeatText) + ")");
    repeat = count;
  }
  // Plain copies captured by reference. The lambdas run inside WithStore before this function
  // returns, so the references stay valid.
  const std::string setName = args[0], name = args[1];
  return WithStore(
      call, [&] { return UnknownSet(call, setName); },
      [&](Store& store) { return Add(call, store, setName, name, events, repeat); });
}

// Registers the command during static initialisation; the bool exists only so the call runs.
const bool registered = RegisterCommandWithHelp(
    {"macro", "set|add|show|list|rm ...",
     "macro sets and macros of the current user (see macro --help)", &RunMacro},
    kUsage);

}  // namespace
}  // namespace kz::cli

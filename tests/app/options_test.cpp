/*
 * Tests ReadOptions with the environment given as a map behind a lookup function and the argument
 * list passed as is. Each case checks that one variable or argument changes only its own field and
 * every other field keeps its default.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/options.h"

namespace {

using kz::app::Options;
using kz::app::ReadOptions;
using Env = std::map<std::string, std::string>;

// A missing name gives nullopt, so an absent variable stays distinct from one set to an empty
// string.
Options Read(const Env& env, const std::vector<std::string>& args) {
  return ReadOptions(
      [&env](const char* name) -> std::optional<std::string> {
        auto it = env.find(name);
        if (it == env.end()) return std::nullopt;
        return it->second;
      },
      args);
}

TEST(Options, EachVariableLandsInItsFieldAndNothingElse) {
  const std::vector<std::string> program = {"kzMouse"};
  struct Case {
    const char* what;
    Env env;
    std::vector<std::string> args;
    bool simulate;
    std::string apiBase;
    std::string updateHost;
  };
  const std::string kDefaultBase = "http://127.0.0.1:4777/";
  // The first argument is the program's name. That is why "--simulate" alone sets nothing, while
  // it counts after "kzMouse". The API base gains a trailing "/", and a base that is not http
  // falls back to the default.
  const Case cases[] = {
      {"nothing set", {}, program, false, kDefaultBase, ""},
      {"sim by variable", {{"KZMOUSE_DEVICE", "sim"}}, program, true, kDefaultBase, ""},
      {"another device", {{"KZMOUSE_DEVICE", "hid"}}, program, false, kDefaultBase, ""},
      {"sim by argument", {}, {"kzMouse", "/hide", "--simulate"}, true, kDefaultBase, ""},
      {"the program name is no argument", {}, {"--simulate"}, false, kDefaultBase, ""},
      {"no arguments at all", {}, {}, false, kDefaultBase, ""},
      {"api base completed", {{"KZMOUSE_API_BASE", "http://h:1/kz"}}, program, false, "http://h:1/kz/", ""},
      {"api base not http", {{"KZMOUSE_API_BASE", "ftp://h/"}}, program, false, kDefaultBase, ""},
      {"update host as given", {{"KZMOUSE_UPDATE_HOST", "10.0.0.2:81"}}, program, false, kDefaultBase, "10.0.0.2:81"},
  };
  // Beyond the expected fields, every case checks that the file paths, the language and the user
  // key folder stay empty.
  for (const Case& c : cases) {
    Options options = Read(c.env, c.args);
    EXPECT_EQ(options.device.simulate, c.simulate) << c.what;
    EXPECT_EQ(options.apiBase, c.apiBase) << c.what;
    EXPECT_EQ(options.updateHost, c.updateHost) << c.what;
    EXPECT_EQ(options.device.statePath, "") << c.what;
    EXPECT_EQ(options.device.tracePath, "") << c.what;
    EXPECT_EQ(options.device.controlPath, "") << c.what;
    EXPECT_EQ(options.language, "") << c.what;
    EXPECT_EQ(options.updateKeys.userDir, "") << c.what;
  }
}

TEST(Options, TheSimulatedMousesFilesTheLanguageAndTheDesktopAreTakenAsGiven) {
  // The program name here is "kzmousectl" and no argument asks for simulation. Simulation stays
  // off even though the simulated mouse's files are all given.
  Options options = Read({{"KZMOUSE_SIM_STATE", "/t/state"},
                          {"KZMOUSE_SIM_TRACE", "/t/trace"},
                          {"KZMOUSE_SIM_CONTROL", "/t/fifo"},
                          {"KZMOUSE_LANG", "en"},
                          {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"},
                          {"KZMOUSE_UPDATE_KEYS", "/t/keys"}},
                         {"kzmousectl"});
  EXPECT_FALSE(options.device.simulate) << "files alone do not choose the simulated mouse";
  EXPECT_EQ(options.device.statePath, "/t/state");
  EXPECT_EQ(options.device.tracePath, "/t/trace");
  EXPECT_EQ(options.device.controlPath, "/t/fifo");
  EXPECT_EQ(options.language, "en");
  EXPECT_EQ(options.desktop, "ubuntu:GNOME");
  // The user's key folder is only a candidate; the system folder stays root's.
  EXPECT_EQ(options.updateKeys.userDir, "/t/keys");
  EXPECT_EQ(options.updateKeys.systemDir, "/etc/kzMouse/update-keys");
}

}  // namespace

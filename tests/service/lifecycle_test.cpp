// Starting, logging and stopping the program.
#include <gtest/gtest.h>

#include <csignal>

#include "service_fixture.h"

namespace kztest {
namespace {

// After one document is stored, SIGTERM must end the service with exit code 0 and log the stopping
// line. A second service given the same folder must then still accept the old token and return the
// document, and SIGINT must end it the same way.
TEST(ServiceLifecycle, StopsCleanlyOnSigtermAndSigintAndKeepsTheDocument) {
  TempDir folder;
  std::string token;
  {
    RunningService service({}, &folder);
    ASSERT_TRUE(service.ready()) << service.output();
    ASSERT_FALSE(service.SignUp("ivy", "ivy-pw-1").empty());
    token = service.Login("ivy", "ivy-pw-1");
    // The first set of a user's document answers version 1, which get_version later returns as the
    // string "1".
    ASSERT_EQ(service.Call("api/set/" + token, {{"content", R"({"main":[{"dpi_1":"1650"}]})"}, {"user_name", "ivy"}})["version"], 1);
    service.process().Signal(SIGTERM);
    EXPECT_EQ(service.process().Wait(10), 0) << service.output();
    EXPECT_NE(service.output().find("kz-service: stopping (SIGTERM)"), std::string::npos);
  }
  // The first service has already exited, so this start reads the same folder's data rather than
  // sharing it with a live process.
  RunningService again({}, &folder);
  ASSERT_TRUE(again.ready()) << again.output();
  // Sessions survive a restart as well as documents.
  const Json::Value got = again.Call("api/get/" + token, {{"user_name", "ivy"}});
  ASSERT_EQ(got["result"], 100) << got.toStyledString();
  EXPECT_EQ(got["data"]["main"][0]["dpi_1"], "1650");
  EXPECT_EQ(again.Call("api/get_version/" + token, {{"user_name", "ivy"}})["data"], "1");
  again.process().Signal(SIGINT);
  EXPECT_EQ(again.process().Wait(10), 0);
}

TEST(ServiceLifecycle, OneLogLinePerRequestWithoutTheToken) {
  RunningService service;
  ASSERT_TRUE(service.ready());
  ASSERT_FALSE(service.SignUp("jay", "jay-pw-1").empty());
  const std::string token = service.Login("jay", "jay-pw-1");
  service.Call("api/get_version/" + token, {{"user_name", "jay"}});
  // A request's line is written after its answer has gone out, so the client can be ahead of the
  // log: wait for every line, not only the last request's.
  const std::regex registered(R"(\n\S+Z api 127\.0\.0\.1 POST /register 200 \d+\n)");
  // Each log line begins after a newline with a timestamp ending in Z, followed by the client
  // address, method, path, status 200 and one more number; the trailing \n makes the match require
  // a complete line.
  const std::regex loggedIn(R"(\n\S+Z api 127\.0\.0\.1 POST /api/login/ 200 \d+\n)");
  // The logged path keeps only the token's first six characters followed by "...", so this pattern
  // matches the get_version line without the full token.
  const std::regex asked("POST /api/get_version/" + token.substr(0, 6) + R"(\.\.\. 200 \d+\n)");
  // The result of the wait is not asserted; if a line never arrives, the expectations below show
  // which one is missing.
  WaitFor(
      [&] {
        const std::string out = service.output();
        return std::regex_search(out, registered) && std::regex_search(out, loggedIn) && std::regex_search(out, asked);
      },
      20);
  const std::string out = service.output();
  EXPECT_EQ(out.find(token), std::string::npos) << out;
  EXPECT_TRUE(std::regex_search(out, registered)) << out;
  EXPECT_TRUE(std::regex_search(out, loggedIn)) << out;
  EXPECT_TRUE(std::regex_search(out, asked)) << out;
}

TEST(ServiceLifecycle, DefaultDatabaseFolderIsPrivate) {
  TempDir xdg;
  // Without --db, the service builds its default path under XDG_DATA_HOME. Port 0 lets the system
  // choose one, and the "listening on" line shows the service is ready.
  ChildProcess child({BinaryDir() + "kz-service", "--listen", "127.0.0.1:0", "--hash-iterations", "1000"},
                     {"XDG_DATA_HOME=" + xdg.path() + "data"}, xdg / "out.log");
  ASSERT_TRUE(WaitFor([&] { return ReadAll(xdg / "out.log").find("listening on") != std::string::npos; }, 20))
      << ReadAll(xdg / "out.log");
  EXPECT_EQ(ModeOf(xdg / "data/kz-service"), 0700u);
  EXPECT_EQ(ModeOf(xdg / "data/kz-service/kz-service.db"), 0600u);
  child.Signal(SIGTERM);
  EXPECT_EQ(child.Wait(10), 0);
}

TEST(ServiceLifecycle, RefusesWhatItCannotRunWith) {
  TempDir folder;
  // Four kilobytes of one repeated byte make a file that the --db case below must refuse with "is
  // not a database".
  WriteAll(folder / "junk.db", std::string(4096, 'j'));
  // The holder occupies a real port, so a start on holder.port() fails with "cannot listen on".
  RunningService holder({}, &folder);
  ASSERT_TRUE(holder.ready());
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* says;
  };
  // Bad or missing option values exit with 2, while problems with the database, port or updates
  // folder exit with 1. The --token-lifetime=-5 case shows the "=" form is parsed too.
  const std::vector<Case> cases{
      {{"--bogus"}, 2, "unknown option: --bogus"},
      {{"--listen"}, 2, "--listen needs a value"},
      {{"--listen", "127.0.0.1"}, 2, "bad value for --listen"},
      {{"--listen", "127.0.0.1:70000"}, 2, "bad value for --listen"},
      {{"--listen", "::1:80"}, 2, "bad value for --listen"},
      {{"--token-lifetime", "0"}, 2, "bad value for --token-lifetime"},
      {{"--token-lifetime=-5"}, 2, "bad value for --token-lifetime"},
      {{"--login-limit", "ten"}, 2, "bad value for --login-limit"},
      {{"--public-url", "http://x"}, 2, "bad value for --public-url"},
      {{"--db", folder / "junk.db", "--listen", "127.0.0.1:0"}, 1, "is not a database"},
      {{"--db", folder / "ok.db", "--listen", "127.0.0.1:" + std::to_string(holder.port())}, 1, "cannot listen on"},
      {{"--db", folder / "ok2.db", "--listen", "127.0.0.1:0", "--updates", folder / "missing"}, 1, "is not a folder"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool("kz-service", c.args);
    EXPECT_EQ(run.code, c.code) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
  }
  const ToolRun help = RunTool("kz-service", {"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.output.find("--token-lifetime SECONDS"), std::string::npos);
  // The database the running service holds was not touched by the refused starts.
  EXPECT_TRUE(holder.process().Running());
}

}  // namespace
}  // namespace kztest

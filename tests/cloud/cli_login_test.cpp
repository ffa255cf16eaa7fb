// kzmousectl login, logout and the sync actions that need a session, against the real kz-service.
#include <gtest/gtest.h>

#include "base/paths.h"
#include "cloud/login.h"
#include "cloud/sync_api.h"
#include "local_server.h"
#include "service_process.h"
#include "support/test_support.h"

namespace {

// Member order matters: destruction runs in reverse, so the service and the environment variable
// go away before the xdg folder is removed.
struct CliLogin : ::testing::Test {
  kztest::ScopedXdg xdg;
  std::unique_ptr<kztest::ScopedEnv> api;
  std::unique_ptr<kztest::ServiceProcess> service;
  std::string dir() const { return xdg.root().path(); }
  void StartService() {
    service = std::make_unique<kztest::ServiceProcess>(dir());
    ASSERT_TRUE(service->ok()) << service->Log();
    // The variable can only be set once the service reports its address; it points every tool run
    // that follows at that service.
    api = std::make_unique<kztest::ScopedEnv>("KZMOUSE_API_BASE", service->Base().c_str());
  }
};

// Each case is refused before any request is sent: exit code 2, the matching message, and no
// database file created.
TEST_F(CliLogin, RefusedFieldsExitTwoAndLeaveNoDatabase) {
  struct Case {
    std::string user, input, message;
  } cases[] = {
      {std::string(31, 'a'), "secret1\n", "kzmousectl: 用户名过长，请重新输入！\n"},
      {"  ", "secret1\n", "kzmousectl: 请输入用户名或密码！\n"},
      {"alice", "\n", "kzmousectl: 请输入用户名或密码！\n"},
      {"alice", "", "kzmousectl: 请输入用户名或密码！\n"},
  };
  for (const Case& c : cases) {
    const kztest::ToolRun run = kztest::RunToolWithInput({"login", c.user}, c.input, dir());
    EXPECT_EQ(run.code, 2) << c.user;
    EXPECT_EQ(run.output, c.message) << c.user;
  }
  // None of the refused logins created the database.
  EXPECT_FALSE(kz::paths::FileExists(xdg.dataDir() + "kzdb.mdb"));
}

// The server is started and destroyed inside the block, so its address is left with nothing behind
// it.
TEST_F(CliLogin, ADownServiceIsAFailure) {
  std::string base;
  {
    kztest::LocalServer gone;
    ASSERT_TRUE(gone.Start());
    base = gone.Base();
  }
  kztest::ScopedEnv down("KZMOUSE_API_BASE", base.c_str());
  const kztest::ToolRun run = kztest::RunToolWithInput({"login", "alice"}, "secret1\n", dir());
  // A network failure exits with 1, while refused input exits with 2.
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.output.find("kzmousectl: 无法登录，请检查网络！\n"), std::string::npos) << run.output;
}

TEST_F(CliLogin, LogInUploadStatusAndLogOut) {
  KZ_NEED_SERVICE();
  StartService();
  ASSERT_TRUE(kztest::SignUp(service->Base(), "jo", "two words"));
  // A wrong password is a refusal (exit 2) with the service's own text.
  kztest::ToolRun run = kztest::RunToolWithInput({"login", "jo"}, "wrong\n", dir());
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.output.find("Wrong user name or password"), std::string::npos) << run.output;

  // Spaces around the user name are trimmed, so " jo " logs in as jo.
  run = kztest::RunToolWithInput({"login", " jo "}, "two words\n", dir());
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output, "logged in as \"jo\": 积分：1 等级：1\n");
  // The session file is written with mode 0600.
  EXPECT_EQ(kztest::ModeOf(xdg.dataDir() + "kzmousectl_session"), 0600u);

  run = kztest::RunToolWithInput({"sync", "status"}, "", dir());
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.output, "user: jo\ntoken: held\nlocal version: 0\nservice version: 0\n");
  // An upload moves both the local and the service version from 0 to 1.
  run = kztest::RunToolWithInput({"sync", "upload"}, "", dir());
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.output, "uploaded the data of \"jo\": version 1\n");
  run = kztest::RunToolWithInput({"sync", "status"}, "", dir());
  EXPECT_EQ(run.output, "user: jo\ntoken: held\nlocal version: 1\nservice version: 1\n");
  run = kztest::RunToolWithInput({"sync", "download"}, "", dir());
  EXPECT_EQ(run.code, 0) << run.output;
  // Only the start of the output is fixed; text after the profile count may vary.
  EXPECT_EQ(run.output.rfind("downloaded the data of \"jo\": version 1, profile 1", 0), 0u) << run.output;
  // The other sync actions of the same command word still answer.
  EXPECT_EQ(kztest::RunToolWithInput({"sync", "export", dir() + "backup.json"}, "", dir()).code, 0);

  run = kztest::RunToolWithInput({"logout"}, "", dir());
  EXPECT_EQ(run.output, "logged out\n");
  run = kztest::RunToolWithInput({"sync", "status"}, "", dir());
  EXPECT_EQ(run.output, "user: jo\ntoken: none\nlocal version: 1\nservice version: unknown (not logged in)\n");
  run = kztest::RunToolWithInput({"sync", "upload"}, "", dir());
  // After logout the session actions exit with 2 and tell the user how to log in.
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.output, "kzmousectl: \"jo\" is not logged in (kzmousectl login USER)\n");
}

TEST_F(CliLogin, AFailedDownloadLogsTheToolOutAsItDoesTheWindow) {
  KZ_NEED_SERVICE();
  StartService();
  ASSERT_TRUE(kztest::SignUp(service->Base(), "kim", "secret1"));
  ASSERT_EQ(kztest::RunToolWithInput({"login", "kim"}, "secret1\n", dir()).code, 0);
  // Nothing was uploaded yet: the service has no copy to give.
  kztest::ToolRun run = kztest::RunToolWithInput({"sync", "download"}, "", dir());
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.output, std::string("kzmousectl: ") + kz::cloud::text::kSyncFailedQuit + "\n");
  run = kztest::RunToolWithInput({"sync", "status"}, "", dir());
  // The failed download also dropped the session: token is none and the service version is
  // unknown.
  EXPECT_EQ(run.output, "user: kim\ntoken: none\nlocal version: 0\nservice version: unknown (not logged in)\n");
}

}  // namespace

// The account's secrets in a real keyring: a private session bus (dbus-daemon) with an unlocked
// gnome-keyring on it, both with their homes in the test's folder, so the machine's own keyring is
// never reached. The login of the window program and of kzmousectl keep the password and the
// token there; without a bus they stay in the data folder as before.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "account_fixture.h"
#include "base/log.h"
#include "base/paths.h"
#include "service_process.h"
#include "store/database.h"
#include "support/test_support.h"

namespace {

// Standard output of a shell command line (it inherits the bus address of this process).
std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    ::pclose(pipe);
  }
  return text;
}

std::string SecretToolLookup(const std::string& user, const char* kind) {
  return Output("secret-tool lookup user_name '" + user + "' kind " + kind + " 2>/dev/null");
}

// The program's full path (the child processes are started without a PATH search); "" when missing.
std::string OnPath(const char* program) {
  std::string path = Output(std::string("command -v ") + program);
  while (!path.empty() && path.back() == '\n') path.pop_back();
  return path;
}

// One bus and one keyring for the whole test program: GLib keeps its session-bus connection for
// the life of the process, so a second bus could not be reached from here anyway.
class PrivateKeyring {
 public:
  PrivateKeyring() {
    for (const char* program : {"dbus-daemon", "gnome-keyring-daemon", "secret-tool", "gdbus"})
      if (OnPath(program).empty()) {
        problem_ = std::string(program) + " is not installed";
        return;
      }
    const std::string config = kztest::WriteSessionBusConfig(dir_);
    const std::string addressFile = dir_ / "address";
    const std::string home = dir_ / "home";
    kztest::WriteAll(dir_ / "password", "keyring password");
    // One keeper starts both daemons and ends them when this process ends, however it ends (a
    // sanitizer's abort runs no destructor), or when the stop file appears.
    kztest::WriteAll(
        dir_ / "keeper.sh",
        "'" + OnPath("dbus-daemon") + "' --config-file='" + config + "' --nofork --print-address=1 > '" +
            addressFile + "' 2>&1 &\nbus=$!\n"
            "i=0; while ! grep -q '^unix:' '" + addressFile + "' && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done\n"
            "DBUS_SESSION_BUS_ADDRESS=$(grep -m1 '^unix:' '" + addressFile + "') '" +
            OnPath("gnome-keyring-daemon") + "' --foreground --unlock --components=secrets < '" + (dir_ / "password") +
            "' > '" + (dir_ / "keyring.log") + "' 2>&1 &\nkeyring=$!\n"
            "while kill -0 " + std::to_string(::getpid()) + " 2>/dev/null && [ ! -e '" + (dir_ / "stop") +
            "' ]; do sleep 0.2; done\nkill $keyring $bus\nwait\n");
    ::mkdir((dir_ / "run").c_str(), 0700);
    keeper_ = std::make_unique<kztest::ChildProcess>(
        std::vector<std::string>{"/bin/sh", dir_ / "keeper.sh"},
        std::vector<std::string>{"HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
                                 "XDG_CONFIG_HOME=" + home + "/config", "XDG_CACHE_HOME=" + home + "/cache",
                                 "XDG_RUNTIME_DIR=" + (dir_ / "run")},
        dir_ / "keeper.log");
    kztest::WaitFor([&] { return !(address_ = kztest::BusAddressIn(addressFile)).empty(); }, 10);
    if (address_.empty()) {
      problem_ = "dbus-daemon gave no address: " + kztest::ReadAll(addressFile);
      return;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    const bool answered = kztest::WaitFor(
        [] {
          return Output("gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
                        "--method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null")
                     .find("true") != std::string::npos;
        },
        15);
    if (!answered) problem_ = "gnome-keyring-daemon did not come up: " + kztest::ReadAll(dir_ / "keyring.log");
  }
  ~PrivateKeyring() {
    if (!keeper_) return;
    kztest::WriteAll(dir_ / "stop", "");
    keeper_->Wait(10);
  }
  // Why the keyring is not there; empty when it is.
  const std::string& Problem() const { return problem_; }

 private:
  kztest::TempDir dir_;
  std::string address_;
  std::string problem_;
  std::unique_ptr<kztest::ChildProcess> keeper_;
};

struct Keyring : ::testing::Test {
  static void SetUpTestSuite() { keyring = new PrivateKeyring(); }
  static void TearDownTestSuite() {
    delete keyring;
    keyring = nullptr;
  }
  void SetUp() override {
    if (!keyring->Problem().empty()) KZ_SKIP_UNLESS_REQUIRED("no private keyring on this machine: " << keyring->Problem());
    KZ_NEED_SERVICE();
    kz::log::SetPath(xdg.root() / "kz_log.txt");
    service = std::make_unique<kztest::ServiceProcess>(xdg.root().path());
    ASSERT_TRUE(service->ok()) << service->Log();
  }
  void TearDown() override { kz::log::SetPath(""); }

  // A computer whose services use the desktop's keyring (here the private one).
  std::unique_ptr<kztest::Computer> KeyringComputer() {
    return std::make_unique<kztest::Computer>(service->Base(), kz::cloud::SyncOptions{},
                                              kz::cloud::LocalCalendarDate, kz::Clock{}, true);
  }

  static inline PrivateKeyring* keyring = nullptr;
  kztest::ScopedXdg xdg;
  std::unique_ptr<kztest::ServiceProcess> service;
};

TEST_F(Keyring, ALoginKeepsThePasswordInTheKeyringAndTheAutomaticLoginReadsItThere) {
  ASSERT_TRUE(kztest::SignUp(service->Base(), "kim", "two words"));
  std::unique_ptr<kztest::Computer> pc = KeyringComputer();
  ASSERT_TRUE(pc->LogIn("kim", "two words"));
  EXPECT_EQ(SecretToolLookup("kim", "password"), "two words");
  EXPECT_EQ(pc->UserText("user_pwd"), "");
  EXPECT_EQ(SecretToolLookup("kim", "token"), "");  // the window program's session is never kept

  // The next start of the program: the automatic login finds the password and logs in with it.
  pc.reset();
  pc = KeyringComputer();
  pc->services->session.SetUserName("kim");
  const auto stored = pc->StoredLogin();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(*stored, std::make_pair(std::string("kim"), std::string("two words")));
  EXPECT_TRUE(pc->LogIn(stored->first, stored->second));
  EXPECT_EQ(pc->UserText("user_pwd"), "");
}

TEST_F(Keyring, APasswordLeftInTheUserRowMovesIntoTheKeyringAtTheFirstStartThatFindsIt) {
  ASSERT_TRUE(kztest::SignUp(service->Base(), "lee", "from before"));
  std::unique_ptr<kztest::Computer> pc = KeyringComputer();
  ASSERT_TRUE(pc->Db().Execute("insert into kz_user(user_name,user_pwd,profile_active,sync_last) "
                               "values('lee','from before',1,0)"));
  pc->services->session.SetUserName("lee");
  EXPECT_EQ(pc->StoredLogin(), std::make_pair(std::string("lee"), std::string("from before")));
  EXPECT_EQ(pc->UserText("user_pwd"), "");
  EXPECT_EQ(SecretToolLookup("lee", "password"), "from before");
  // Read from the keyring now, and still good for the service.
  EXPECT_EQ(pc->StoredLogin(), std::make_pair(std::string("lee"), std::string("from before")));
  EXPECT_EQ(kztest::LogMessages(xdg.root() / "kz_log.txt"),
            std::vector<std::string>{"keyring: the remembered password moved into the keyring"});
  EXPECT_TRUE(pc->LogIn("lee", "from before"));
  EXPECT_EQ(pc->UserText("user_pwd"), "");
}

TEST_F(Keyring, TheToolKeepsItsSessionTokenInTheKeyring) {
  ASSERT_TRUE(kztest::SignUp(service->Base(), "jo", "secret1"));
  kztest::ScopedEnv api("KZMOUSE_API_BASE", service->Base().c_str());
  const std::string dir = xdg.root().path();
  kztest::ToolRun run = kztest::RunToolWithInput({"login", "jo"}, "secret1\n", dir);
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_FALSE(kz::paths::FileExists(xdg.dataDir() + "kzmousectl_session"));
  const std::string token = SecretToolLookup("jo", "token");
  EXPECT_FALSE(token.empty());
  EXPECT_EQ(SecretToolLookup("jo", "password"), "secret1");
  run = kztest::RunToolWithInput({"sync", "upload"}, "", dir);
  EXPECT_EQ(run.output, "uploaded the data of \"jo\": version 1\n");

  run = kztest::RunToolWithInput({"logout"}, "", dir);
  EXPECT_EQ(run.output, "logged out\n");
  EXPECT_EQ(SecretToolLookup("jo", "token"), "");
  EXPECT_EQ(SecretToolLookup("jo", "password"), "secret1");  // kept for the automatic login
  run = kztest::RunToolWithInput({"sync", "status"}, "", dir);
  EXPECT_EQ(run.output, "user: jo\ntoken: none\nlocal version: 1\nservice version: unknown (not logged in)\n");
  EXPECT_EQ(kztest::RunToolWithInput({"logout"}, "", dir).output, "nobody is logged in\n");
}

// No bus at all: the password in the user's row, the token in a 0600 file of the 0700 data folder,
// and one line in the log for the keyring that was not found.
TEST(NoKeyring, WithoutASessionBusTheSecretsStayInTheDataFolder) {
  KZ_NEED_SERVICE();
  kztest::ScopedXdg xdg;
  const std::string dir = xdg.root().path();
  kztest::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir + "no-bus").c_str());
  kztest::ServiceProcess service(dir);
  ASSERT_TRUE(service.ok()) << service.Log();
  ASSERT_TRUE(kztest::SignUp(service.Base(), "max", "secret1"));
  kztest::ScopedEnv api("KZMOUSE_API_BASE", service.Base().c_str());

  const kztest::ToolRun run = kztest::RunToolWithInput({"login", "max"}, "secret1\n", dir);
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(kztest::ModeOf(xdg.dataDir() + "kzmousectl_session"), 0600u);
  EXPECT_EQ(kztest::ModeOf(xdg.dataDir()), 0700u);
  kz::store::Database db;
  ASSERT_TRUE(db.Open(xdg.dataDir() + "kzdb.mdb"));
  EXPECT_EQ(kz::store::StoredPassword(db, "max"), "secret1");
  int noKeyringLines = 0;
  for (const std::string& line : kztest::LogMessages(xdg.root() / "state/kzMouse/kz_log.txt"))
    noKeyringLines += line.find("no Secret Service found") != std::string::npos;
  EXPECT_EQ(noKeyringLines, 1);
}

}  // namespace

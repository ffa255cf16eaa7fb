// The login command: its field checks, the request it sends, what its reply means, and the whole
// login against the real kz-service (trimmed names, 30 and 31 characters, a wrong password, a
// service that is down, the download of a newer copy before the logged-in page shows).
#include <gtest/gtest.h>

#include <string>

#include "account_fixture.h"
#include "base/log.h"
#include "cloud/login.h"
#include "cloud/sync_api.h"
#include "cloud/sync_document.h"
#include "cloud/text_codec.h"
#include "local_server.h"
#include "service_process.h"

namespace {

using kz::cloud::LoginAnswer;
using kz::cloud::LoginFields;
namespace text = kz::cloud::text;

// Builds names of an exact character count for the 30/31 limits; with a multi-byte piece such as
// "鼠" (three UTF-8 bytes), 30 copies are 90 bytes but still 30 characters.
std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Each case gives the typed name and password, the message CheckLoginFields must return ("" when
// accepted), and the name it must store. The limit applies after trimming: the 30-"b" name with
// two blanks on each side passes, while 31 characters of either kind are refused.
TEST(LoginFieldsTest, TrimsTheNameCountsCharactersAndRefusesEmptyFields) {
  struct Case {
    std::string name, password, message, userName;
  } cases[] = {
      {" \talice\r\n", " pass word ", "", "alice"},
      {Repeat("a", 30), "x", "", Repeat("a", 30)},
      {Repeat("a", 31), "x", text::kNameTooLong, ""},
      {Repeat("鼠", 30), "x", "", Repeat("鼠", 30)},  // characters, not bytes
      {Repeat("鼠", 31), "x", text::kNameTooLong, ""},
      {"  " + Repeat("b", 30) + "  ", "x", "", Repeat("b", 30)},
      {"", "x", text::kEnterNameOrPassword, ""},
      {" \t\n", "x", text::kEnterNameOrPassword, ""},
      {"alice", "", text::kEnterNameOrPassword, ""},
  };
  for (const Case& c : cases) {
    LoginFields fields;
    // The name is streamed into the failure output so a failing case identifies itself.
    EXPECT_EQ(kz::cloud::CheckLoginFields(c.name, c.password, fields), c.message) << c.name;
    // The stored fields are checked only for accepted cases.
    if (c.message.empty()) {
      EXPECT_EQ(fields.userName, c.userName);
      EXPECT_EQ(fields.password, c.password);  // never trimmed
    }
  }
}

// The body carries the MD5 hex of the password with its blanks kept, and the name percent-encoded
// ("alice b" becomes "alice%20b"); the expected string fixes the order device, password,
// user_name, each ending in "&".
TEST(LoginRequestTest, SendsTheDigestOfThePasswordWithItsBlanks) {
  LoginFields fields{"alice b", " pass word "};
  kz::cloud::ApiRequest request = kz::cloud::MakeLoginRequest(fields, "http://127.0.0.1:9/");
  // "api/login/" is appended to a base that already ends in "/".
  EXPECT_EQ(request.Url(), "http://127.0.0.1:9/api/login/");
  EXPECT_EQ(request.Body(), "device=pc&password=" + kz::cloud::Md5Hex(" pass word ") + "&user_name=alice%20b&");
  // An MD5 digest is 16 bytes, so its hex form is 32 characters.
  EXPECT_EQ(kz::cloud::Md5Hex(" pass word ").size(), 32u);
}

TEST(LoginReplyTest, ReadsEachKindOfAnswer) {
  // The first argument says whether a reply arrived; with false the result is kNoConnection
  // whatever the text is.
  EXPECT_EQ(kz::cloud::ReadLoginReply(false, "couldn't connect").kind, LoginAnswer::Kind::kNoConnection);

  // A body that is not JSON is a refusal that carries no message of its own.
  LoginAnswer notJson = kz::cloud::ReadLoginReply(true, "<html>oops</html>");
  EXPECT_EQ(notJson.kind, LoginAnswer::Kind::kRefused);
  EXPECT_EQ(notJson.message, "");

  // Result 102 is a refusal, and the service's message is kept with its surrounding blanks
  // trimmed.
  LoginAnswer wrong = kz::cloud::ReadLoginReply(true, R"({"result":102,"message":"  用户名或密码错误。 "})");
  EXPECT_EQ(wrong.kind, LoginAnswer::Kind::kRefused);
  EXPECT_EQ(wrong.message, "用户名或密码错误。");

  // Result 100 is acceptance; the version "7x" is read as 7 and "none" as 0, and login_time passes
  // through unchanged.
  LoginAnswer ok =
      kz::cloud::ReadLoginReply(true, R"({"result":100,"token":"a-b_c.9~","version":"7x","login_time":1767225600})");
  EXPECT_EQ(ok.kind, LoginAnswer::Kind::kAccepted);
  EXPECT_EQ(ok.token, "a-b_c.9~");
  EXPECT_EQ(ok.serverVersion, 7);
  EXPECT_EQ(ok.loginTime, 1767225600);
  EXPECT_EQ(kz::cloud::ReadLoginReply(true, R"({"result":100,"token":"t","version":"none"})").serverVersion, 0);

  // A token that cannot travel in a path unchanged would put a different path on the wire.
  for (const char* token : {R"("")", R"("../get/x")", R"("a b")", "17"}) {
    // Each token is spliced in as raw JSON: an empty token, one with "../" and "/", and one with a
    // blank are refused, while the number 17 is accepted.
    LoginAnswer odd = kz::cloud::ReadLoginReply(true, std::string(R"({"result":100,"version":"1","token":)") + token + "}");
    EXPECT_EQ(odd.kind, token == std::string("17") ? LoginAnswer::Kind::kAccepted : LoginAnswer::Kind::kRefused)
        << token;
  }
}

// Only a single http or https address survives, with surrounding whitespace trimmed; an empty
// string, other schemes, an address containing a blank, or a JSON error reply all give "".
TEST(LoginReplyTest, PageAddressesMustBeOneHttpAddress) {
  EXPECT_EQ(kz::cloud::ReadPageAddress(" http://127.0.0.1:4777/register\n"), "http://127.0.0.1:4777/register");
  EXPECT_EQ(kz::cloud::ReadPageAddress("https://x/forget"), "https://x/forget");
  for (const char* bad : {"", "file:///etc/passwd", "javascript:alert(1)", "http://a b/", "{\"result\":108}"})
    EXPECT_EQ(kz::cloud::ReadPageAddress(bad), "") << bad;
}

using kztest::TempDir;

struct ServiceLogin : ::testing::Test {
  TempDir dir;
  std::unique_ptr<kztest::ServiceProcess> service;
  void SetUp() override {
    // The skip check comes first, so a skipped test starts no service and sets no log path.
    KZ_NEED_SERVICE();
    // The log goes to the test's folder, so the tests can read kz_log.txt afterwards.
    kz::log::SetPath(dir / "kz_log.txt");
    service = std::make_unique<kztest::ServiceProcess>(dir.path());
    ASSERT_TRUE(service->ok()) << service->Log();
  }
  // Clearing the path keeps later tests from writing into this test's folder.
  void TearDown() override { kz::log::SetPath(""); }
};

// The account is a 30-character name whose password has blanks at both ends; the login pads the
// name with blanks and a tab, which trimming removes.
TEST_F(ServiceLogin, ThirtyCharactersAndTrimmedBlanksLogInAndStoreThePassword) {
  const std::string name = Repeat("n", 30);
  ASSERT_TRUE(kztest::SignUp(service->Base(), name, " my secret "));
  kztest::Computer pc(service->Base());
  EXPECT_TRUE(pc.LogIn("  " + name + "\t", " my secret "));
  EXPECT_EQ(pc.messages, std::vector<std::string>());
  EXPECT_EQ(pc.pages, std::vector<std::string>{"loggedIn"});
  // busy turns on once when the request starts and off once when it ends.
  EXPECT_EQ(pc.busy, (std::vector<bool>{true, false}));
  const kz::SessionValues session = pc.Session();
  EXPECT_EQ(session.userName, name);
  EXPECT_FALSE(session.token.empty());
  EXPECT_EQ(pc.UserText("user_pwd"), " my secret ");  // as typed, for the automatic login
  // First login on this computer.
  EXPECT_EQ(pc.score, 1);
  EXPECT_EQ(pc.level, 1);
  EXPECT_EQ(pc.UserValue("login_days"), 1);
  EXPECT_EQ(pc.UserValue("signin_count"), 1);
  EXPECT_GT(pc.UserValue("login_time"), 0);
  // The sign-in completed the first level of the score and the sign-in honors at once.
  EXPECT_EQ(pc.Honors(), (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}}));
  // kz_global's last_user must name the user who just logged in.
  kz::store::Recordset global(pc.Db());
  ASSERT_TRUE(global.Open("kz_global"));
  std::string lastUser;
  global.GetFieldValue("last_user", lastUser);
  EXPECT_EQ(lastUser, name);

  // The automatic login finds the same name and password.
  EXPECT_EQ(pc.StoredLogin(), std::make_pair(name, std::string(" my secret ")));
}

TEST_F(ServiceLogin, RefusalsShowTheirMessageAndSendNothingWhenTheFieldsAreWrong) {
  ASSERT_TRUE(kztest::SignUp(service->Base(), "alice", "secret1"));
  kztest::Computer pc(service->Base());
  // Field errors return kRefused before any request is sent, so both messages appear in order and
  // busy never changes.
  EXPECT_EQ(pc.account->Login(Repeat("a", 31), "secret1"), kz::cloud::Account::LoginStart::kRefused);
  EXPECT_EQ(pc.account->Login("alice", ""), kz::cloud::Account::LoginStart::kRefused);
  EXPECT_EQ(pc.messages, (std::vector<std::string>{text::kNameTooLong, text::kEnterNameOrPassword}));
  EXPECT_TRUE(pc.busy.empty());  // nothing was sent

  pc.messages.clear();
  // A wrong password does reach the service: exactly one message, the session keeps the local user
  // with no token, and no page is shown.
  EXPECT_FALSE(pc.LogIn("alice", "secret2"));
  ASSERT_EQ(pc.messages.size(), 1u);
  EXPECT_NE(pc.messages[0].find("Wrong user name or password"), std::string::npos) << pc.messages[0];
  EXPECT_TRUE(pc.Session().token.empty());
  EXPECT_EQ(pc.Session().userName, kz::kLocalUserName);
  EXPECT_TRUE(pc.pages.empty());
  // The password of blanks is another password: the digest is of the bytes as typed.
  pc.messages.clear();
  // With the leading blank the digest differs, so the same account refuses this password.
  EXPECT_FALSE(pc.LogIn("alice", " secret1"));
  EXPECT_EQ(pc.messages.size(), 1u);
}

TEST(LoginDownTest, AServiceThatIsDownCannotBeLoggedInTo) {
  std::string base;
  {
    kztest::LocalServer gone;  // a port that was free a moment ago: nothing listens on it now
    ASSERT_TRUE(gone.Start());
    // The base is copied out before the server stops at the end of the block, so the login below
    // meets a closed port: kCannotLogIn, with busy still turning on and off.
    base = gone.Base();
  }
  kztest::Computer pc(base);
  EXPECT_FALSE(pc.LogIn("alice", "secret1"));
  EXPECT_EQ(pc.messages, std::vector<std::string>{text::kCannotLogIn});
  EXPECT_EQ(pc.busy, (std::vector<bool>{true, false}));
  EXPECT_TRUE(pc.Session().token.empty());
}

TEST(LoginDownTest, ASecondLoginWhileTheFirstRunsIsIgnored) {
  kztest::LocalServer slow;
  std::atomic<int> logins{0};
  // The 300 ms sleep keeps the first login running when the second call arrives; the counter shows
  // that only one request reached the handler.
  slow.server().Post("/api/login/", [&](const httplib::Request&, httplib::Response& res) {
    ++logins;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    res.set_content(R"({"result":102,"message":"no"})", "application/json");
  });
  ASSERT_TRUE(slow.Start());
  kztest::Computer pc(slow.Base());
  EXPECT_EQ(pc.account->Login("alice", "x"), kz::cloud::Account::LoginStart::kStarted);
  EXPECT_EQ(pc.account->Login("alice", "x"), kz::cloud::Account::LoginStart::kIgnored);
  // Pumping the event loop lets the first login finish and deliver its refusal message "no".
  EXPECT_TRUE(pc.PumpUntil([&] { return !pc.account->LoginRunning(); }));
  EXPECT_EQ(logins.load(), 1);
  EXPECT_EQ(pc.messages, std::vector<std::string>{"no"});
}

TEST_F(ServiceLogin, ANewerCopyOnTheServiceIsDownloadedBeforeTheLoggedInPageShows) {
  ASSERT_TRUE(kztest::SignUp(service->Base(), "carol", "secret1"));
  {
    // The first computer logs in, saves level index 1 at 2400 and uploads it; it is destroyed at
    // the end of the block, before the second one starts.
    kztest::Computer first(service->Base());
    ASSERT_TRUE(first.LogIn("carol", "secret1"));
    kz::settings::MouseSettingsModel& mouse = first.services->Profiles().MouseSettings();
    mouse.SetLevelValue(1, 2400);
    ASSERT_TRUE(first.services->Profiles().SaveAll());
    first.uploadRequest.Set();
    first.engine->Start();
    // Waits until an upload has been answered and the session holds the service's version
    // (syncLast > 0).
    ASSERT_TRUE(first.PumpUntil([&] { return first.engine->UploadsAnswered() >= 1 && first.Session().syncLast > 0; }));
  }
  kztest::Computer second(service->Base());
  // The second computer starts with no version of its own, so the service's copy counts as newer
  // and is downloaded during the login.
  ASSERT_TRUE(second.LogIn("carol", "secret1"));
  EXPECT_EQ(second.messages, std::vector<std::string>());
  // The reload of the download came before the page.
  ASSERT_FALSE(second.reloads.empty());
  EXPECT_EQ(second.pages, std::vector<std::string>{"loggedIn"});
  EXPECT_EQ(second.services->Profiles().MouseSettings().Settings().levels[1].value, 2400);
  EXPECT_GT(second.Session().syncLast, 0);
  // The version stored in kz_user matches the one in the session.
  EXPECT_EQ(second.UserValue("sync_last"), second.Session().syncLast);
  EXPECT_EQ(second.UserText("user_pwd"), "secret1");
  // The refresh writes every page to the mouse between its two log lines (on the writer thread).
  EXPECT_TRUE(second.PumpUntil([&] {
    // The log is read again on each pump; the condition needs "Write Data Complete" to come after
    // "Start Write Data ".
    const std::vector<std::string> log = kztest::LogMessages(dir / "kz_log.txt");
    auto start = std::find(log.begin(), log.end(), "Start Write Data ");
    return start != log.end() && std::find(start, log.end(), "Write Data Complete") != log.end();
  }));
  // Waits until the mouse trace shows a command line beginning "03 10".
  ASSERT_TRUE(second.PumpUntil([&] {
    for (const std::string& line : second.Trace())
      if (line.rfind("03 10", 0) == 0) return true;
    return false;
  }));
}

}  // namespace

// The tool and the window run one account flow: a first login, an upload and a download through
// kzmousectl (the real binary) and through the window's core objects (Account, SyncEngine, no
// window) leave the same rows behind, honors included.
#include <gtest/gtest.h>

#include "account_fixture.h"
#include "heavy_user.h"
#include "service_process.h"
#include "settings/mouse_settings.h"
#include "settings/pointer_settings.h"
#include "support/test_support.h"

namespace {

constexpr const char* kUser = "pat";
constexpr const char* kPassword = "two words";

// Values that differ from run to run on their own: the service's clock at the login
// (kz_user.login_time) and the local clock when an honor was earned (kz_honor.create_time).
const std::map<std::string, std::vector<std::string>> kPerRunColumns = {
    {"kz_user", {"login_time"}}, {"kz_honor", {"create_time"}}, {"main2", {}}};

using Rows = std::map<std::string, std::vector<kztest::RowContent>>;

// The user's rows of the compared tables, the per-run columns masked (set, or "unset").
Rows ComparedRows(kz::store::Database& db) {
  Rows rows;
  for (const auto& [table, perRun] : kPerRunColumns) {
    std::vector<kztest::RowContent> content = kztest::UserRows(db, table, kUser);
    for (kztest::RowContent& row : content)
      for (const std::string& column : perRun) {
        std::string& value = row[column];
        value = value.empty() || value == "int:0" || value == "<NULL>" ? "unset" : "per run";
      }
    rows[table] = std::move(content);
  }
  return rows;
}

TEST(SameFlow, ToolAndWindowLeaveTheSameRowsAfterLoginUploadAndDownload) {
  KZ_NEED_SERVICE();
  kztest::ScopedXdg xdg;
  const std::string dir = xdg.root().path();
  // One service each, so both flows start from the same account: new, never synchronised.
  kztest::ServiceProcess toolService(dir + "tool-service-");
  kztest::ServiceProcess windowService(dir + "window-service-");
  ASSERT_TRUE(toolService.ok()) << toolService.Log();
  ASSERT_TRUE(windowService.ok()) << windowService.Log();
  ASSERT_TRUE(kztest::SignUp(toolService.Base(), kUser, kPassword));
  ASSERT_TRUE(kztest::SignUp(windowService.Base(), kUser, kPassword));

  // The tool.
  Rows toolRows;
  {
    kztest::ScopedEnv api("KZMOUSE_API_BASE", toolService.Base().c_str());
    kztest::ToolRun run = kztest::RunToolWithInput({"login", kUser}, std::string(kPassword) + "\n", dir);
    ASSERT_EQ(run.code, 0) << run.output;
    run = kztest::RunToolWithInput({"sync", "upload"}, "", dir);
    ASSERT_EQ(run.code, 0) << run.output;
    run = kztest::RunToolWithInput({"sync", "download"}, "", dir);
    ASSERT_EQ(run.code, 0) << run.output;
    kz::store::Database db;
    ASSERT_TRUE(db.Open(xdg.dataDir() + "kzdb.mdb"));
    toolRows = ComparedRows(db);
  }

  // The window's objects.
  kz::cloud::SyncOptions options;
  options.uploadPause = std::chrono::milliseconds(10);
  options.pollInterval = std::chrono::hours(1);  // no download but the one asked for below
  kztest::Computer pc(windowService.Base(), options);
  // The desktop's pointer values go into a stored profile; they are the computer's, not the
  // flow's, so the window's computer gets those the tool stands for (a fresh profile's).
  const kz::settings::MouseSettings factory;
  pc.services->pointer->SetDoubleClickTime(kz::settings::DoubleClickTimeOfStep(factory.doubleClick));
  pc.services->pointer->SetWheelScrollLines(kz::settings::WheelScrollLinesOf(factory.scrollByPage, factory.scrollSpeed));
  pc.services->pointer->SetMouseSpeed(kz::settings::MouseSpeedOfStep(factory.pointerSpeed));
  ASSERT_TRUE(pc.LogIn(kUser, kPassword)) << ::testing::PrintToString(pc.messages);
  pc.engine->Start();
  pc.uploadRequest.Set();
  ASSERT_TRUE(pc.PumpUntil([&] { return pc.engine->UploadsAnswered() == 1 && pc.Session().syncLast == 1; }));
  bool finished = false, refreshed = false;
  const kz::SessionValues session = pc.Session();
  pc.engine->RunWorker([&](kz::cloud::Transfer& transfer) {
    refreshed = pc.engine->DownloadAndRefresh(kUser, session.token, session.syncLast, transfer);
    pc.engine->Owner().Call([&] { finished = true; });
  });
  ASSERT_TRUE(pc.PumpUntil([&] { return finished; }));
  EXPECT_TRUE(refreshed) << ::testing::PrintToString(pc.messages);
  const Rows windowRows = ComparedRows(pc.Db());

  // Column by column, so that a difference names itself.
  for (const auto& [table, rows] : windowRows) {
    ASSERT_EQ(toolRows[table].size(), rows.size()) << table;
    for (size_t n = 0; n < rows.size(); ++n)
      for (const auto& [column, value] : rows[n])
        EXPECT_EQ(toolRows[table][n][column], value) << table << " row " << n + 1 << " " << column;
  }
  // Not two empty results: the flow stored the login, the version and the honors of a first
  // sign-in (score and sign-in, level 1), and the download's save of the pages.
  ASSERT_EQ(windowRows.at("kz_user").size(), 1u);
  const kztest::RowContent& user = windowRows.at("kz_user")[0];
  EXPECT_EQ(user.at("login_time"), "per run");
  EXPECT_EQ(user.at("sync_last"), "int:1");
  EXPECT_EQ(user.at("my_score"), "int:1");
  EXPECT_EQ(user.at("user_pwd"), std::string("text:") + kPassword);
  ASSERT_EQ(windowRows.at("kz_honor").size(), 2u);
  EXPECT_EQ(windowRows.at("kz_honor")[0].at("honor_type"), "int:1");
  EXPECT_EQ(windowRows.at("kz_honor")[1].at("honor_type"), "int:2");
  EXPECT_FALSE(windowRows.at("main2").empty());
}

}  // namespace

// What the user is told when the store refuses a save: the cause by name, from the connection's
// last failure.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>

#include "store/database.h"
#include "store/failure_cause.h"
#include "store/schema.h"
#include "support/test_support.h"

namespace {

using kz::store::Database;
using kz::store::FailureCause;
using Kind = FailureCause::Kind;

TEST(FailureCause, EachRefusedWriteIsNamedByItsCause) {
  kztest::TempDir dir;
  const struct Case {
    const char* name;
    // Readies the folder; then the window's connection is opened on "kzdb.mdb" there.
    std::function<void(const std::string& folder)> before;
    // Holds the database while the write is tried (another program's connection, say).
    std::function<void(const std::string& folder, Database& other)> during;
    const char* sql;
    Kind kind;
    std::string (*detail)(const std::string& folder);
    std::string message;  // with "FOLDER" for the folder
  } cases[] = {
      {"read-only file", [](const std::string& folder) { ::chmod((folder + "kzdb.mdb").c_str(), 0400); }, {},
       "update kz_global set db_ver='2'", Kind::kReadOnlyFile,
       [](const std::string& folder) { return folder + "kzdb.mdb"; }, "保存失败：数据库文件只读：FOLDERkzdb.mdb"},
      {"locked by another program", {},
       [](const std::string& folder, Database& other) {
         ASSERT_TRUE(other.Open(folder + "kzdb.mdb"));
         ASSERT_TRUE(other.Execute("BEGIN IMMEDIATE"));
       },
       "update kz_global set db_ver='2'", Kind::kLocked, [](const std::string&) { return std::string(); },
       "保存失败：数据库被其他程序锁定"},
      {"anything else", {}, {}, "update no_such_table set x=1", Kind::kOther,
       [](const std::string&) { return std::string("no such table: no_such_table"); },
       "保存失败：no such table: no_such_table"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir / std::to_string(index++) + "/";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_TRUE(kz::store::CreateDatabase(folder + "kzdb.mdb", "1.17", "0.3"));
    kztest::FileModesApply asAUser;
    if (c.before) c.before(folder);
    Database window, other;
    ASSERT_TRUE(window.Open(folder + "kzdb.mdb")) << window.GetLastErrorString();
    window.SetBusyTimeout(0);
    if (c.during) c.during(folder, other);
    ASSERT_FALSE(window.Execute(c.sql));
    const FailureCause cause = kz::store::CauseOf(window);
    EXPECT_EQ(cause.kind, c.kind) << window.GetLastErrorString();
    EXPECT_EQ(cause.detail, c.detail(folder));
    std::string expected = c.message;
    if (const size_t at = expected.find("FOLDER"); at != std::string::npos) expected.replace(at, 6, folder);
    EXPECT_EQ(cause.Message(), expected);
    // What the user reads names the cause, so two failures of one cause read alike.
    EXPECT_EQ(kz::store::CauseOf(window), cause);
  }
  // A failure without words keeps the plain text rather than end in a bare colon.
  EXPECT_EQ((FailureCause{Kind::kOther, ""}).Message(), "保存失败！");
}

}  // namespace

// The owner of kz_user finds every column by its name: a table whose columns stand in another
// order (as a table grown by added columns may) is read and written the same.
#include <gtest/gtest.h>

#include "cloud/signin_days.h"
#include "honor/usage_counters.h"
#include "honor/user_counters.h"
#include "store/database.h"
#include "store/schema.h"
#include "store/users.h"
#include "support/test_support.h"

namespace {

using kz::store::Database;
using kz::store::Recordset;

// A migrated database whose kz_user holds the usual columns in reverse order.
struct ReorderedUsers : ::testing::Test {
  kztest::TempDir dir;
  Database db;

  void SetUp() override {
    // Migrate builds the usual tables first; only kz_user is then replaced, so all other tables
    // stay as the migration made them.
    ASSERT_TRUE(kz::store::CreateDatabase(dir / "kzdb.mdb", "1.17", "0.3"));
    ASSERT_TRUE(db.Open(dir / "kzdb.mdb"));
    ASSERT_TRUE(kz::store::Migrate(db));
    ASSERT_TRUE(db.Execute("drop table kz_user"));
    // The columns run in reverse of their usual order with ID last, and sync_last and
    // profile_active default to 1 while the other int columns default to 0.
    ASSERT_TRUE(db.Execute(
        "CREATE TABLE kz_user(invite_count int default 0,share_count int default 0,update_time int default 0,"
        "signin_count int default 0,login_days int default 0,login_time int default 0,online_time_min int default 0,"
        "my_level int default 0,my_score int default 0,sync_last int default 1,profile_active int default 1,"
        "move_distance int default 0,wheel_down int default 0,wheel_up int default 0,mouse_middle int default 0,"
        "mouse_right int default 0,mouse_left int default 0,user_pwd VarChar(64),user_name VarChar(64) NOT NULL,"
        "ID INTEGER PRIMARY KEY AUTOINCREMENT)"));
  }

  // Returns "-" when the user has no row, "NULL" for a null field, else the field's text; the
  // comma operator first fills value through GetFieldValue and then yields it.
  std::string Column(const std::string& column, const std::string& user = "CommonUser") {
    Recordset rs(db);
    EXPECT_TRUE(rs.Open("select * from kz_user where user_name=?", {user}));
    std::string value = "-";
    if (rs.GetRecordCount() > 0) {
      const kz::store::Value raw = rs.GetValue(rs.FieldIndex(column));
      value = std::holds_alternative<std::monostate>(raw) ? "NULL" : (rs.GetFieldValue(column, value), value);
    }
    return value;
  }
};

TEST_F(ReorderedUsers, TheCurrentUsersRowIsAddedAndReadByName) {
  kz::store::CurrentUser user;
  // With no row yet, LoadCurrentUser adds one for CommonUser holding the given password.
  ASSERT_TRUE(kz::store::LoadCurrentUser(db, "pw", user));
  const struct {
    const char* column;
    const char* value;
  } added[] = {{"user_pwd", "pw"}, {"mouse_left", "0"}, {"wheel_down", "0"}, {"move_distance", "0"},
               {"profile_active", "1"}, {"sync_last", "0"}};
  // sync_last reads 0 although the column defaults to 1, so the added row's value does not come
  // from the table's default.
  for (const auto& c : added) EXPECT_EQ(Column(c.column), c.value) << c.column;

  ASSERT_TRUE(db.Execute("update kz_user set profile_active=4, sync_last=7"));
  // A second load with another password reads the existing row: the values set by hand come back
  // and the stored password is untouched.
  ASSERT_TRUE(kz::store::LoadCurrentUser(db, "other", user));
  EXPECT_EQ(user.activeProfile, 4);
  EXPECT_EQ(user.syncLast, 7);
  EXPECT_EQ(kz::store::StoredActiveProfile(db, "CommonUser"), 4);
  EXPECT_EQ(kz::store::StoredSyncVersion(db, "CommonUser"), 7);
  EXPECT_EQ(kz::store::StoredPassword(db, "CommonUser"), "pw");  // a second load adds nothing
  // A user without a row gives nullopt rather than a default.
  EXPECT_EQ(kz::store::StoredActiveProfile(db, "nobody"), std::nullopt);

  ASSERT_TRUE(kz::store::StorePassword(db, "CommonUser", "new"));
  ASSERT_TRUE(kz::store::StoreSyncVersion(db, "CommonUser", 9));
  ASSERT_TRUE(kz::store::AddOnlineMinute(db, "CommonUser"));
  ASSERT_TRUE(kz::store::RememberAtExit(db, "CommonUser", 2));
  EXPECT_EQ(Column("user_pwd"), "new");
  EXPECT_EQ(Column("sync_last"), "9");
  // AddOnlineMinute raises online_time_min from its default 0 to 1.
  EXPECT_EQ(Column("online_time_min"), "1");
  EXPECT_EQ(Column("profile_active"), "2");
  ASSERT_TRUE(kz::store::DeleteUserRow(db, "CommonUser"));
  EXPECT_EQ(Column("user_pwd"), "-");
}

TEST_F(ReorderedUsers, CountersSigninAndHonorValuesMeetTheirColumns) {
  kz::store::CurrentUser user;
  ASSERT_TRUE(kz::store::LoadCurrentUser(db, "pw", user));
  ASSERT_TRUE(db.Execute("update kz_user set mouse_left=11, mouse_right=12, mouse_middle=13, wheel_up=14, "
                         "wheel_down=15, move_distance=16, my_score=5, login_days=3, login_time=1000"));
  kz::honor::UsageCounters counters;
  counters.LoadFromStore(db, "CommonUser");
  // The six counters come in a fixed order (left, right, middle, wheel up, wheel down, move)
  // whatever order the columns stand in.
  EXPECT_EQ(counters.Values(), (kz::honor::CounterValues{11, 12, 13, 14, 15, 16}));
  counters.SetValues({21, 22, 23, 24, 25, 26});
  ASSERT_TRUE(counters.SaveToStore(db, "CommonUser"));
  const char* const columns[] = {"mouse_left", "mouse_right", "mouse_middle", "wheel_up", "wheel_down", "move_distance"};
  // Saved values 21 to 26 must land in the matching column of the same list.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Column(columns[i]), std::to_string(21 + i)) << columns[i];

  kz::store::UserRow row(db);
  ASSERT_TRUE(row.Load("CommonUser"));
  const kz::honor::UserCounters read = kz::honor::CountersOfRow(row);
  EXPECT_EQ(read.mouseMiddle, 23);
  EXPECT_EQ(read.myScore, 5);
  EXPECT_EQ(read.loginDays, 3);

  // A login the day after the stored one raises the score and the run of days.
  const kz::cloud::LocalDateOf dayOf = [](long long seconds) {
    // dayOf maps seconds to day 1 + seconds/86400 of January 1970: 1000 gives the 1st and
    // 1000+86400 the 2nd, so the sign-in falls on the day after the stored login_time.
    return std::optional<kz::cloud::CalendarDate>({1970, 1, 1 + static_cast<int>(seconds / 86400)});
  };
  const kz::cloud::SigninResult signin = kz::cloud::RecordSignin(db, "CommonUser", 1000 + 86400, dayOf);
  ASSERT_EQ(signin.kind, kz::cloud::SigninResult::Kind::kDone);
  // The sign-in takes my_score from 5 to 6 and login_days from 3 to 4, and stores the new time in
  // login_time.
  EXPECT_EQ(Column("my_score"), "6");
  EXPECT_EQ(Column("signin_count"), "6");
  EXPECT_EQ(Column("login_days"), "4");
  EXPECT_EQ(Column("login_time"), std::to_string(1000 + 86400));
  // Columns the sign-in does not touch keep the counters saved above.
  EXPECT_EQ(Column("mouse_left"), "21");
}

}  // namespace

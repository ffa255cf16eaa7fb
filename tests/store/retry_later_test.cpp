// The window's connection never waits for another program's lock: work that meets it fails at
// once, is run again from the dispatcher's timer and goes through once the lock is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/dispatcher.h"
#include "store/database.h"
#include "store/retry_later.h"
#include "store/schema.h"
#include "support/test_support.h"

namespace {

using kz::store::Database;
using kz::store::RetryLater;
using Outcome = RetryLater::Outcome;

// The window's connection (no busy wait) and the tool's, on one database file.
class LockedStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kz::store::CreateDatabase(path_, "1.17", "0.3"));
    ASSERT_TRUE(window_.Open(path_));
    ASSERT_TRUE(tool_.Open(path_));
    window_.SetBusyTimeout(0);
  }
  long long Users() {
    kz::store::Recordset rs(window_);
    long long count = -1;
    if (rs.Open("select count(*) from kz_user")) rs.GetFieldValue(0, count);
    return count;
  }
  std::function<Outcome()> Insert(const std::string& name) {
    return [this, name] {
      ++attempts_;
      kz::store::Transaction save(window_);
      bool ok = save.Active() && window_.Execute("insert into kz_user(user_name) values (?)", {name});
      ok = ok && save.Commit();
      return kz::store::OutcomeOf(ok, window_);
    };
  }

  kztest::TempDir dir_;
  const std::string path_ = dir_ / "kzdb.mdb";
  Database window_, tool_;
  kz::QueueDispatcher dispatcher_;
  int attempts_ = 0;
};

TEST_F(LockedStore, WorkThatMeetsTheLockIsDoneOnceItIsGone) {
  RetryLater retry(dispatcher_, std::chrono::milliseconds(1));
  std::vector<std::string> told;
  auto hold = std::make_unique<kz::store::Transaction>(tool_);
  ASSERT_TRUE(hold->Active());

  EXPECT_EQ(retry.Run("save", Insert("first"), [&](bool ok) { told.push_back(ok ? "first ok" : "first failed"); }),
            Outcome::kBusy);
  EXPECT_TRUE(window_.LastFailureBusy()) << window_.GetLastErrorString();
  EXPECT_TRUE(retry.Waiting("save"));
  // Tried again while the lock is held: still waiting, nothing told, nothing stored.
  ASSERT_TRUE(dispatcher_.RunUntil([&] { return attempts_ >= 3; }, std::chrono::seconds(10)));
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(Users(), 0);
  // A newer run of the same work takes the place of the waiting one; both are told.
  EXPECT_EQ(retry.Run("save", Insert("second"), [&](bool ok) { told.push_back(ok ? "second ok" : "second failed"); }),
            Outcome::kBusy);

  ASSERT_TRUE(hold->Commit());
  hold.reset();
  ASSERT_TRUE(dispatcher_.RunUntil([&] { return !retry.Waiting("save"); }, std::chrono::seconds(10)));
  EXPECT_EQ(told, (std::vector<std::string>{"first ok", "second ok"}));
  EXPECT_EQ(Users(), 1);
}

TEST_F(LockedStore, OnlyTheLockMakesWorkWait) {
  RetryLater retry(dispatcher_, std::chrono::milliseconds(1));
  const struct {
    const char* name;
    std::function<Outcome()> attempt;
    Outcome outcome;
  } cases[] = {
      {"done", Insert("someone"), Outcome::kDone},
      {"a wrong statement",
       [this] { return kz::store::OutcomeOf(window_.Execute("insert into no_such_table values (1)"), window_); },
       Outcome::kFailed},
      {"a failure told as such", [] { return Outcome::kFailed; }, Outcome::kFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int told = 0;
    bool ok = false;
    EXPECT_EQ(retry.Run(c.name, c.attempt, [&](bool done) { ++told, ok = done; }), c.outcome);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(ok, c.outcome == Outcome::kDone);
    EXPECT_FALSE(retry.Waiting(c.name));
  }
  EXPECT_FALSE(window_.LastFailureBusy());
  EXPECT_EQ(dispatcher_.RunPending(), 0);
}

// Before its owner goes, waiting work gets one more try at once, without the timer.
TEST_F(LockedStore, WaitingWorkCanBeTriedAtOnce) {
  RetryLater retry(dispatcher_, std::chrono::hours(1));
  std::vector<bool> told;
  {
    kz::store::Transaction hold(tool_);
    ASSERT_TRUE(hold.Active());
    EXPECT_EQ(retry.Run("save", Insert("x"), [&](bool ok) { told.push_back(ok); }), Outcome::kBusy);
    retry.TryWaitingNow();  // still locked: waits on
    EXPECT_TRUE(retry.Waiting("save"));
    EXPECT_EQ(attempts_, 2);
  }
  retry.TryWaitingNow();
  EXPECT_FALSE(retry.Waiting("save"));
  EXPECT_EQ(told, std::vector<bool>{true});
  EXPECT_EQ(Users(), 1);
}

TEST_F(LockedStore, WorkStillWaitingGoesWithItsOwner) {
  int told = 0;
  {
    RetryLater retry(dispatcher_, std::chrono::milliseconds(1));
    kz::store::Transaction hold(tool_);
    ASSERT_TRUE(hold.Active());
    EXPECT_EQ(retry.Run("save", Insert("x"), [&](bool) { ++told; }), Outcome::kBusy);
  }
  // Whatever the timer still had for it finds nothing to do.
  dispatcher_.RunUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(attempts_, 1);
  EXPECT_EQ(told, 0);
}

}  // namespace

// The profile switcher against the simulated mouse: a switch sends only what the mouse does not
// hold yet, reports read before a switch's write went out leave the new profile's row alone, and
// reports that queued up are stored once with the same result as one save each.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <deque>
#include <sstream>

#include "base/dispatcher.h"
#include "base/session.h"
#include "device/hidm.h"
#include "device/sim_mouse.h"
#include "device/status_report.h"
#include "honor/usage_counters.h"
#include "profile/profile_session.h"
#include "profile/profile_switcher.h"
#include "settings/model_fixture.h"

namespace kz::profile {
namespace {

// A writer whose sequences wait until the test lets them go, then run on the test's thread over
// the command channel (without the mouse's pauses).
class HeldWriter : public device::SequenceWriter {
 public:
  explicit HeldWriter(device::HidmState& hidm) : hidm_(hidm) {}
  void Submit(device::WriteSequence sequence, Done done) override {
    held_.push_back({std::move(sequence), std::move(done)});
  }
  void Release() {
    device::DeviceLink link = device::ChannelLink(hidm_);
    link.pause = [](int) {};
    while (!held_.empty()) {
      auto [sequence, done] = std::move(held_.front());
      held_.pop_front();
      const bool ok = sequence.Run(link);
      if (done) done(ok);
    }
  }
  bool Holding() const { return !held_.empty(); }

 private:
  device::HidmState& hidm_;
  std::deque<std::pair<device::WriteSequence, Done>> held_;
};

// The services a switcher needs, over one database.
struct Profiles {
  Profiles(store::Database& db, Dispatcher& dispatcher, device::HidmState& hidm)
      : writer(hidm), session(db, user, nullptr, writer, {}), switcher(session, dispatcher) {
    user.SetUserName("CommonUser");
    session.SetSlotModel(5, &counters);
    session.SetActiveProfile(1);
    session.LoadAll();
  }
  Session user;
  HeldWriter writer;
  honor::UsageCounters counters;
  ProfileSession session;
  ProfileSwitcher switcher;
};

class ProfileSwitcherTest : public kztest::ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    hidm_.InstallBackend(mouse_);
    ASSERT_TRUE(db_.Execute("insert into kz_user(user_name, user_pwd) values('CommonUser', '*')"));
  }
  void TearDown() override {
    hidm_.InstallBackend(nullptr);
    ModelFixture::TearDown();
  }

  device::StatusReport MouseReport() const {
    std::vector<unsigned char> bytes = mouse_->StatusReport();
    return *device::StatusReport::Decode(bytes.data(), static_cast<int>(bytes.size()));
  }
  // Profile 2 as profile 1 (the factory values) with `change` made, stored; profile 1 stays active.
  template <typename Change>
  void StoreProfileTwo(Profiles& p, Change change) {
    ASSERT_TRUE(p.session.SaveAll());
    ASSERT_TRUE(p.session.SelectProfile(2));
    change(p.session);
    ASSERT_TRUE(p.session.SaveAll());
    ASSERT_TRUE(p.session.SelectProfile(1));
  }

  std::shared_ptr<device::SimulatedMouse> mouse_ = std::make_shared<device::SimulatedMouse>();
  device::HidmState hidm_;
  QueueDispatcher dispatcher_;
};

const std::vector<std::string> kFactoryProfile = {"03 10 04 01 20 40 80 A4", "03 12 00 00 10 01 01 00 00 00 00",
                                                  "03 11 00 F1 F2 F3 FE F4 F5 28 F6 F7 F8 F9",
                                                  "03 09 11 00 FF 91 00 FF 91 00 00"};

TEST_F(ProfileSwitcherTest, ASwitchSendsOnlyWhatTheMouseDoesNotHold) {
  using Change = void (*)(ProfileSession&);
  struct Case {
    const char* what;
    Change change;
    std::vector<std::string> sent;
  };
  const Case cases[] = {
      {"one DPI value", [](ProfileSession& s) { s.MouseSettings().SetLevelValue(2, 1200); },
       {"03 10 04 01 20 40 18 A4"}},
      {"the report rate", [](ProfileSession& s) { s.MouseSettings().SetReportRate(1); },
       {"03 12 00 03 10 01 01 00 00 00 00"}},
      {"a light", [](ProfileSession& s) { s.Lighting().ChoosePreset(7); }, {"03 09 11 FF 00 00 00 FF 91 00 00"}},
      {"a button", [](ProfileSession& s) { ASSERT_TRUE(s.Buttons().SetSingleKey(4, 0x41, 0)); },
       {"03 11 00 F1 F2 F3 04 F4 F5 28 F6 F7 F8 F9"}},
      {"nothing", [](ProfileSession&) {}, {}},
  };
  // How the switcher came to know what the mouse holds: an earlier switch, or a status report
  // (whose write-back of the buttons it sent itself).
  for (bool byReport : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (byReport ? ", known by a report" : ", known by a switch"));
      ASSERT_TRUE(db_.Execute("delete from main2"));
      mouse_->ResetToFactory();
      Profiles p(db_, dispatcher_, hidm_);
      StoreProfileTwo(p, c.change);
      if (byReport) {
        p.switcher.ReportRead(MouseReport());
        p.switcher.SetReportsTaken([](bool, int) {});
        dispatcher_.RunPending();
      } else {
        ASSERT_TRUE(p.switcher.Switch(1, {}));
      }
      p.writer.Release();
      mouse_->ClearTrace();

      bool result = false;
      ASSERT_TRUE(p.switcher.Switch(2, [&](bool ok) { result = ok; }));
      p.writer.Release();
      EXPECT_TRUE(result);
      EXPECT_EQ(p.session.ActiveProfile(), 2);
      EXPECT_EQ(mouse_->Trace(), c.sent);
    }
  }
}

TEST_F(ProfileSwitcherTest, AMouseOfUnknownStateGetsTheWholeProfileAsTheTraySentIt) {
  Profiles p(db_, dispatcher_, hidm_);
  StoreProfileTwo(p, [](ProfileSession& s) { s.MouseSettings().SetLevelValue(2, 1200); });
  for (const char* when : {"after the start", "after a new connection"}) {
    SCOPED_TRACE(when);
    ::unlink((dir_ / "kz_log.txt").c_str());
    mouse_->ClearTrace();
    ASSERT_TRUE(p.switcher.Switch(1, {}));
    p.writer.Release();
    EXPECT_EQ(mouse_->Trace(), kFactoryProfile);
    const auto log = LogLines();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "Start Write Data ");
    EXPECT_EQ(log.back(), "Write Data Complete");
    p.session.ForgetMouseState();
  }
  // A refused write leaves the mouse unknown: the next switch sends everything again.
  mouse_->SetRefuseWrites(true);
  bool result = true;
  ASSERT_TRUE(p.switcher.Switch(2, [&](bool ok) { result = ok; }));
  p.writer.Release();
  EXPECT_FALSE(result);
  EXPECT_EQ(p.session.ActiveProfile(), 2) << "the profile stays chosen";
  mouse_->SetRefuseWrites(false);
  mouse_->ClearTrace();
  ASSERT_TRUE(p.switcher.Switch(1, {}));
  p.writer.Release();
  EXPECT_EQ(mouse_->Trace(), kFactoryProfile);
  EXPECT_FALSE(p.switcher.Switch(6, {}));
  EXPECT_EQ(p.session.ActiveProfile(), 1);
}

TEST_F(ProfileSwitcherTest, ReportsReadBeforeTheSwitchWentOutLeaveTheNewProfileAlone) {
  Profiles p(db_, dispatcher_, hidm_);
  int taken = 0;
  p.switcher.SetReportsTaken([&](bool saved, int) {
    EXPECT_TRUE(saved);
    ++taken;
  });
  StoreProfileTwo(p, [](ProfileSession& s) { s.MouseSettings().SetLevelValue(2, 1200); });
  ASSERT_TRUE(p.switcher.Switch(1, {}));
  p.writer.Release();

  // Read while the mouse is still on profile 1 (level 3 at 6400), with clicks the user made.
  device::StatusReport old = MouseReport();
  old.clickFlags = device::StatusReport::kClickLeft;
  old.firmware = 0x12;
  p.switcher.ReportRead(old);  // queued for the window thread, which is busy
  ASSERT_TRUE(p.switcher.Switch(2, {}));
  p.switcher.ReportRead(old);  // read while the switch's write is still held
  ASSERT_TRUE(p.writer.Holding());
  dispatcher_.RunPending();

  EXPECT_EQ(taken, 1) << "the two queued reports are taken together";
  EXPECT_EQ(p.session.MouseSettings().Settings().levels[2].value, 1200);
  EXPECT_EQ(Number("select dpi_3 from main2 where profile_id=2"), 1200) << "profile 2 keeps its level";
  EXPECT_EQ(Number("select dpi_3 from main2 where profile_id=1"), 6400);
  EXPECT_EQ(Number("select mouse_left from kz_user"), 2 * honor::UsageCounters::kCountPerFlag)
      << "the clicks are the user's, whichever profile";
  EXPECT_EQ(p.user.FirmwareVersion(), "1.2");

  const unsigned beforeTheWrite = p.switcher.Stamp();  // a reader about to read
  p.writer.Release();  // the level goes out; reports from now on show profile 2
  EXPECT_EQ(mouse_->Trace().back(), "03 10 04 01 20 40 18 A4");
  p.switcher.ReportRead(old, beforeTheWrite);  // handed over only now
  dispatcher_.RunPending();
  EXPECT_EQ(Number("select dpi_3 from main2 where profile_id=2"), 1200) << "stamped before the read";
  EXPECT_EQ(taken, 2);
  device::StatusReport fresh = MouseReport();
  fresh.dpi[3] = 0x50;  // the mouse changed level 4 on its own meanwhile
  p.switcher.ReportRead(fresh);
  dispatcher_.RunPending();
  EXPECT_EQ(taken, 3);
  EXPECT_EQ(Number("select dpi_3 from main2 where profile_id=2"), 1200);
  EXPECT_EQ(Number("select dpi_4 from main2 where profile_id=2"), 4000) << "a current report is taken";

  // A switch the mouse refuses ends too: the reports after it are current again.
  mouse_->SetRefuseWrites(true);
  ASSERT_TRUE(p.switcher.Switch(1, {}));
  p.writer.Release();
  mouse_->SetRefuseWrites(false);
  fresh.dpi[3] = 0x60;
  p.switcher.ReportRead(fresh);
  dispatcher_.RunPending();
  EXPECT_EQ(Number("select dpi_4 from main2 where profile_id=1"), 4800);

  p.switcher.SetReportsTaken({});
  p.switcher.ReportRead(old);
  dispatcher_.RunPending();
  EXPECT_EQ(taken, 4) << "without a taker reports are let go";
  EXPECT_EQ(Number("select dpi_4 from main2 where profile_id=1"), 4800);
}

// Every row of the profile table and the user's counters, as text (the row numbers aside).
std::string Rows(store::Database& db) {
  std::ostringstream out;
  for (const char* sql : {"select * from main2 order by profile_id", "select * from kz_user"}) {
    store::Recordset rs(db);
    EXPECT_TRUE(rs.Open(sql));
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
      for (int i = 0; i < rs.GetFieldCount(); ++i) {
        if (rs.GetFieldName(i) == "ID") continue;
        std::string value;
        rs.GetFieldValue(i, value);
        out << rs.GetFieldName(i) << "=" << value << "|";
      }
      out << "\n";
    }
  }
  return out.str();
}

TEST_F(ProfileSwitcherTest, ReportsThatQueuedUpAreStoredOnceAsIfOneByOne) {
  // Clicks, movement at changing levels, a level change and a new light colour on the way.
  std::vector<device::StatusReport> reports;
  device::StatusReport report = MouseReport();
  for (int i = 0; i < 6; ++i) {
    report.clickFlags = i % 2 ? device::StatusReport::kClickRight : device::StatusReport::kClickLeft | device::StatusReport::kWheelUp;
    report.movement = 3000 + 700 * i;
    report.activeDpiLevel = 1 + i % 3;
    report.dpi[1] = static_cast<unsigned char>(0x10 + i);
    report.light1Rgb = 0x102030 + i;
    reports.push_back(report);
  }

  std::string oneByOne;
  {
    Profiles p(db_, dispatcher_, hidm_);
    for (const device::StatusReport& r : reports) ASSERT_TRUE(p.switcher.TakeReport(r));
    oneByOne = Rows(db_);
  }
  ASSERT_TRUE(db_.Execute("delete from main2"));
  ASSERT_TRUE(db_.Execute("delete from kz_user"));
  ASSERT_TRUE(db_.Execute("insert into kz_user(user_name, user_pwd) values('CommonUser', '*')"));

  Profiles p(db_, dispatcher_, hidm_);
  int commits = 0;
  sqlite3_commit_hook(
      db_.Handle(), [](void* count) { return ++*static_cast<int*>(count), 0; }, &commits);
  int taken = 0, count = 0;
  p.switcher.SetReportsTaken([&](bool saved, int reports) {
    EXPECT_TRUE(saved);
    ++taken;
    count += reports;
  });
  for (const device::StatusReport& r : reports) p.switcher.ReportRead(r);
  dispatcher_.RunPending();
  sqlite3_commit_hook(db_.Handle(), nullptr, nullptr);
  EXPECT_EQ(taken, 1);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(commits, 1) << "one save for the six reports";
  EXPECT_EQ(Rows(db_), oneByOne);
}

}  // namespace
}  // namespace kz::profile

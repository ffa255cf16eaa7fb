// The walks of the profile session over the page models: what is stored, what the mouse is sent
// and in which order, and what a status report sets off.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>

#include "base/session.h"
#include "device/status_report.h"
#include "macro/macro_event.h"
#include "profile/profile_session.h"
#include "settings/applied_pointer_settings.h"
#include "settings/model_fixture.h"

namespace kz::profile {
namespace {

using kztest::RecordingLink;

// Fixture that builds each test's ProfileSession over the fixture's database. Writes go straight
// through a DirectWriter to the recording link. profiles_ is declared after session_ and writer_,
// so both exist when it is constructed; moving it above them would hand it unbuilt members.
class ProfileSessionTest : public kztest::ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    // Rows are keyed by this user name: AddMacro inserts for 'CommonUser' and the log lines quote
    // it.
    session_.SetUserName("CommonUser");
    profiles_.SetActiveProfile(1);
  }

  // Keeps only the link's "send " events and strips that five-character prefix, dropping the
  // pauses. For example, "send 03 09 ..." becomes "03 09 ...". rfind(prefix, 0) == 0 is a
  // starts-with test.
  std::vector<std::string> Sends() const {
    std::vector<std::string> sends;
    for (const std::string& event : link_.events)
      if (event.rfind("send ", 0) == 0) sends.push_back(event.substr(5));
    return sends;
  }
  static device::StatusReport Report() {
    // Every byte not listed here stays zero.
    unsigned char bytes[device::StatusReport::kLength] = {0x03, 0, 0, 1, 0x08, 0x10, 0, 0, 3};
    bytes[22] = 0x12;
    return *device::StatusReport::Decode(bytes, sizeof bytes);
  }
  void AddMacro(const std::string& guid, int keys) {
    std::vector<macro::MacroEvent> events;
    // The second field is true for even i, so 20 keys give ten events with true and ten with
    // false. Each event carries 0x41 and 10.
    for (int i = 0; i < keys; ++i) events.push_back({0x41, i % 2 == 0, 10});
    ASSERT_TRUE(db_.Execute("insert into macro_set_detail2(user_name, mset_guid, macro_guid, macro_name, macro_value) "
                            "values('CommonUser', '{SET}', ?, 'm', ?)",
                            {guid, macro::FormatMacroValue(events)}));
  }

  Session session_;
  device::DirectWriter writer_{link_.Link()};
  // Built with in-memory pointer settings and default Options, so the button page is part of this
  // session.
  ProfileSession profiles_{db_, session_, std::make_shared<settings::InMemoryPointerSettings>(), writer_, {}};
};

// Profile 2 has no row, so selecting it shows factory values (level 0 at 1600, no key on slot 4).
// Selecting profile 1 again reloads its stored row.
TEST_F(ProfileSessionTest, ProfilesLoadTheirRowOrFactoryValuesAndSaveAllMakesOneRow) {
  profiles_.MouseSettings().SetLevelValue(0, 400);
  ASSERT_TRUE(profiles_.Buttons().SetSingleKey(4, 0x41, 0));
  ASSERT_TRUE(profiles_.SaveAll());
  EXPECT_EQ(Main2RowCount(), 1);

  ASSERT_TRUE(profiles_.SelectProfile(2));
  EXPECT_EQ(profiles_.MouseSettings().Settings().levels[0].value, 1600);
  EXPECT_FALSE(profiles_.Buttons().Slot(4).HasKey());
  ASSERT_TRUE(profiles_.SelectProfile(1));
  EXPECT_EQ(profiles_.MouseSettings().Settings().levels[0].value, 400);
  EXPECT_TRUE(profiles_.Buttons().Slot(4).HasKey());
  // Ids 0, 6 and -1 are refused, and the active profile stays 1.
  for (int refused : {0, 6, -1}) EXPECT_FALSE(profiles_.SelectProfile(refused)) << refused;
  EXPECT_EQ(profiles_.ActiveProfile(), 1);
  EXPECT_EQ(Main2RowCount(), 1) << "switching stores nothing";
}

TEST_F(ProfileSessionTest, AFailedSaveLeavesTheRowAsItWas) {
  profiles_.MouseSettings().SetLevelValue(0, 400);
  ASSERT_TRUE(profiles_.SaveAll());
  // The lighting columns refuse the next write; the DPI written before them in the same save
  // must not stay behind on its own.
  ASSERT_TRUE(db_.Execute("create trigger refuse before update of light1_on on main2 "
                          "begin select raise(abort, 'refused'); end"));
  profiles_.MouseSettings().SetLevelValue(0, 5000);
  profiles_.Lighting().ToggleOn();
  EXPECT_FALSE(profiles_.SaveAll());
  EXPECT_EQ(Number("select dpi_1 from main2"), 400);
  EXPECT_EQ(Number("select light1_on from main2"), 1);
  auto log = LogLines();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.rfind("save profile 1 of CommonUser failed: ", 0) == 0;
  }));
}

TEST_F(ProfileSessionTest, WriteAllWalksEverySlotWithItsPauseAndStopsQuietlyAtARefusal) {
  bool result = false;
  profiles_.WriteAll([&](bool ok) { result = ok; });
  EXPECT_TRUE(result);
  // The pauses after the lighting send belong to slots that send nothing in this setup but still
  // get their pause.
  const std::string map = "send 03 11 00 F1 F2 F3 FE F4 F5 28 F6 F7 F8 F9 ";
  EXPECT_EQ(link_.events, (std::vector<std::string>{
                              "send 03 10 04 01 20 40 80 A4 ", "pause 50", "send 03 12 00 00 10 01 01 00 00 00 00",
                              "pause 50", map, "pause 50", "send 03 09 11 00 FF 91 00 FF 91 00 00", "pause 50",
                              "pause 50", "pause 50", "pause 50"}));
  auto log = LogLines();
  EXPECT_EQ(log.front(), "Start Write Data ");
  EXPECT_EQ(log.back(), "Write Data Complete");

  link_ = RecordingLink();
  // refuseFrom counts sends from zero, so the third send is refused. That refused send is still
  // recorded in link_.sent, which gives 3. The last log line is the step that was refused, and no
  // "Write Data Complete" follows it.
  link_.refuseFrom = 2;  // the button map
  ::unlink((dir_ / "kz_log.txt").c_str());
  profiles_.WriteAll([&](bool ok) { result = ok; });
  EXPECT_FALSE(result);
  EXPECT_EQ(link_.sent.size(), 3u);
  log = LogLines();
  EXPECT_EQ(log.back(), " 3.start write single key set 03 11 00 F1 F2 F3 FE F4 F5 28 F6 F7 F8 F9 ");
}

TEST_F(ProfileSessionTest, ApplyWritesTheGivenSlotsOnlyAndTheToolsWritePausesBetweenPages) {
  // Only the lighting slot sends here; slot 4 adds nothing under these values. WriteProfile sends
  // the four pages with a pause between them but none after the last, unlike WriteAll.
  profiles_.Write({kLightingSlot, 4}, {});
  EXPECT_EQ(Sends(), (std::vector<std::string>{"03 09 11 00 FF 91 00 FF 91 00 00"}));
  link_ = RecordingLink();
  profiles_.WriteProfile({});
  EXPECT_EQ(link_.events, (std::vector<std::string>{"send 03 10 04 01 20 40 80 A4 ", "pause 50",
                                                    "send 03 12 00 00 10 01 01 00 00 00 00", "pause 50",
                                                    "send 03 11 00 F1 F2 F3 FE F4 F5 28 F6 F7 F8 F9 ", "pause 50",
                                                    "send 03 09 11 00 FF 91 00 FF 91 00 00"}));
}

// Counts of sends: 3 for the first report, 0 more for five unchanged reports (still 3), 3 more
// after a button edit (6) and 3 more after ForgetMouseState (9).
TEST_F(ProfileSessionTest, StatusReportsSendTheButtonsOnlyWhenTheyChangedOrMayBeLost) {
  AddMacro("{M1}", 20);
  ASSERT_TRUE(profiles_.Buttons().AssignMacro(3, "{M1}"));
  ASSERT_TRUE(profiles_.ApplyStatusReport(Report()));
  const std::vector<std::string> once = Sends();
  ASSERT_EQ(once.size(), 3u) << "the map and two macro blocks";
  EXPECT_EQ(session_.FirmwareVersion(), "1.2");
  EXPECT_EQ(profiles_.MouseSettings().Settings().levels[1].value, 800);
  EXPECT_EQ(Number("select dpi_2 from main2"), 800) << "the report is stored";

  for (int i = 0; i < 5; ++i) ASSERT_TRUE(profiles_.ApplyStatusReport(Report()));
  EXPECT_EQ(Sends(), once) << "nothing changed: nothing sent again";

  ASSERT_TRUE(profiles_.Buttons().SetSingleKey(4, 0x41, 0));
  ASSERT_TRUE(profiles_.ApplyStatusReport(Report()));
  EXPECT_EQ(Sends().size(), 6u) << "a change goes out";

  profiles_.ForgetMouseState();  // a new connection
  ASSERT_TRUE(profiles_.ApplyStatusReport(Report()));
  EXPECT_EQ(Sends().size(), 9u);

  // refuseFrom is set to 9, so the next send is refused but still counted (10). The report after
  // that sends the three blocks again, giving 13.
  link_.refuseFrom = static_cast<int>(link_.sent.size());  // the mouse refuses the next write-back
  profiles_.ForgetMouseState();
  ASSERT_TRUE(profiles_.ApplyStatusReport(Report()));
  link_.refuseFrom = -1;
  ASSERT_TRUE(profiles_.ApplyStatusReport(Report()));
  EXPECT_EQ(link_.sent.size(), 13u) << "a refused write-back is sent again at the next report";
}

// The desktop's settings as the program holds them: every change that reaches the desktop counts.
struct CountingPointer : settings::InMemoryPointerSettings {
  int sets = 0;
  // The comma operator counts the call first, then returns whatever the base class returns.
  bool SetDoubleClickTime(int v) override { return ++sets, InMemoryPointerSettings::SetDoubleClickTime(v); }
  bool SetWheelScrollLines(int v) override { return ++sets, InMemoryPointerSettings::SetWheelScrollLines(v); }
  bool SetMouseSpeed(int v) override { return ++sets, InMemoryPointerSettings::SetMouseSpeed(v); }
};

TEST_F(ProfileSessionTest, StatusReportsCostTheDesktopNothingWhenItsSettingsStayTheSame) {
  auto desktop = std::make_shared<CountingPointer>();
  // AppliedPointerSettings stands between the session and the counting desktop. The count taken
  // after LoadAll and SaveAll is the baseline.
  ProfileSession window(db_, session_, std::make_shared<settings::AppliedPointerSettings>(desktop), writer_, {});
  window.SetActiveProfile(1);
  window.LoadAll();
  ASSERT_TRUE(window.SaveAll());
  const int afterStart = desktop->sets;
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(window.ApplyStatusReport(Report()));
  EXPECT_EQ(desktop->sets, afterStart);
  // Of the three counted setters, only the changed speed may reach the desktop, so exactly one
  // more set is expected.
  window.MouseSettings().SetPointerSpeed(9);
  ASSERT_TRUE(window.SaveAll());
  EXPECT_EQ(desktop->sets, afterStart + 1) << "only the changed value goes to the desktop";
}

TEST_F(ProfileSessionTest, AWindowWithoutTheButtonPageNeitherStoresNorSendsButtons) {
  ProfileSession::Options options;
  options.buttonPage = false;
  // The button page is switched off and the pointer settings are null. A report then stores a row
  // whose btn3_keycode is left null and sends nothing.
  ProfileSession window(db_, session_, nullptr, writer_, options);
  window.SetActiveProfile(1);
  ASSERT_TRUE(window.ApplyStatusReport(Report()));
  EXPECT_TRUE(Sends().empty());
  EXPECT_EQ(Number("select count(*) from main2 where btn3_keycode is null"), 1);
  ASSERT_TRUE(window.FactoryReset({}));
  // A factory reset sends three blocks, none of them a button map.
  EXPECT_EQ(Sends().size(), 3u) << "settings and lights";
}

// Whether the pages hold an edit the profile's row does not have, after each way the pages and
// the row come to differ or agree again. Every case starts from a stored row that is not the
// factory one (level 1 at 400 DPI).
TEST_F(ProfileSessionTest, UnsavedTellsWhenThePagesDifferFromTheStoredRow) {
  struct Case {
    const char* what;
    std::function<void(ProfileSession&)> steps;
    // Indexed by slot number at the check below. This needs kMouseSettingsSlot, kButtonSlot and
    // kLightingSlot to be 0, 1 and 2 in that order.
    std::array<bool, 3> unsaved;  // mouse settings, buttons, lighting
  };
  auto editDpi = [](ProfileSession& p) { p.MouseSettings().SetLevelValue(1, 1000); };
  const Case cases[] = {
      {"a DPI edit", editDpi, {true, false, false}},
      {"an edit undone by hand",
       [&](ProfileSession& p) {
         editDpi(p);
         // 3200 is level 1's value in the stored row, since only level 0 was changed before
         // saving. Setting it back makes the page match the row again.
         p.MouseSettings().SetLevelValue(1, 3200);
       },
       {false, false, false}},
      {"a button and a light edit",
       [](ProfileSession& p) {
         ASSERT_TRUE(p.Buttons().SetSingleKey(4, 0x41, 0));
         p.Lighting().ToggleOn();
       },
       {false, true, true}},
      {"an edit saved",
       [&](ProfileSession& p) {
         editDpi(p);
         ASSERT_TRUE(p.SaveAll());
       },
       {false, false, false}},
      {"an edit saved on its page only",
       [&](ProfileSession& p) {
         editDpi(p);
         p.Lighting().ToggleOn();
         // Saving only the lighting slot clears that slot's flag; the DPI edit stays unsaved.
         ASSERT_TRUE(p.Save({kLightingSlot}));
       },
       {true, false, false}},
      {"an edit whose save failed",
       [&](ProfileSession& p) {
         editDpi(p);
         ASSERT_TRUE(db_.Execute("create trigger refuse before update on main2 begin select raise(abort, 'no'); end"));
         EXPECT_FALSE(p.SaveAll());
         // The trigger is dropped inside the case so later cases save normally.
         ASSERT_TRUE(db_.Execute("drop trigger refuse"));
       },
       {true, false, false}},
      {"an edit dropped by loading the row again",
       [&](ProfileSession& p) {
         editDpi(p);
         p.LoadAll();
       },
       {false, false, false}},
      {"an edit dropped by selecting a profile without a row",
       [&](ProfileSession& p) {
         editDpi(p);
         ASSERT_TRUE(p.SelectProfile(2));
       },
       {false, false, false}},
      {"factory values not stored", [](ProfileSession& p) { p.ResetAll(); }, {true, false, false}},
      {"a factory reset",
       [&](ProfileSession& p) {
         editDpi(p);
         ASSERT_TRUE(p.FactoryReset({}));
       },
       {false, false, false}},
      {"an edit under a current status report, which stores the pages",
       [&](ProfileSession& p) {
         editDpi(p);
         ASSERT_TRUE(p.Buttons().SetSingleKey(4, 0x41, 0));
         ASSERT_TRUE(p.ApplyStatusReport(Report()));
       },
       {false, false, false}},
      {"an edit under a report read before a switch, which stores no page",
       [&](ProfileSession& p) {
         editDpi(p);
         // The report is marked false, which per this case stores no page, so the DPI edit stays
         // unsaved.
         ASSERT_TRUE(p.ApplyStatusReports({{Report(), false}}));
       },
       {true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(profiles_.SelectProfile(1));
    // Every case starts from the same stored row: factory values with level 0 at 400. Checking
    // Unsaved() is false here proves the baseline before the steps run.
    profiles_.ResetAll();
    profiles_.MouseSettings().SetLevelValue(0, 400);
    ASSERT_TRUE(profiles_.SaveAll());
    ASSERT_FALSE(profiles_.Unsaved());
    c.steps(profiles_);
    for (int slot : {kMouseSettingsSlot, kButtonSlot, kLightingSlot})
      EXPECT_EQ(profiles_.Unsaved(slot), c.unsaved[static_cast<size_t>(slot)]) << "slot " << slot;
    // The overall flag is the OR of the three slot flags.
    EXPECT_EQ(profiles_.Unsaved(), c.unsaved[0] || c.unsaved[1] || c.unsaved[2]);
  }
}

}  // namespace
}  // namespace kz::profile

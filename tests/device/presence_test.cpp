/*
 * Checks how device identifiers are split into vendor and product tokens, how arrival paths become
 * identifiers, and how presence and arrival events follow the simulated mouse of the shared
 * fixture. The two tables fix the token rules: only uppercase "VID_" and "PID_" count, "\\", "&"
 * and "#" all separate, a later token replaces an earlier one, and a token must match as a whole.
 * The fixture tests unplug and plug mouse_ and watch IsMousePresent, PresentMouseIdentifiers and
 * an ArrivalMonitor built on the same mouse.
 */
#include "device/presence.h"

#include "device/arrival_monitor.h"
#include "device_fixture.h"

#include <string>
#include <vector>

namespace kz::device {
namespace {

// Each row gives an identifier, the vendor and product tokens expected from it, and whether it
// counts as the mouse. Worked: in "USB\\VID_1234&PID_530A\\X&VID_7616" the trailing VID_7616
// replaces VID_1234, so it is the mouse; with a trailing VID_1234 it is not. The lowercase row
// yields no tokens at all, and "PID_530a" is kept as a token but is not the mouse.
TEST(PresenceTokens, FollowTheIdentifierRules) {
  struct Case {
    const char* identifier;
    const char* vendor;
    const char* product;
    bool mouse;
  } cases[] = {
      {"USB\\VID_7616&PID_530A\\TEST0001", "VID_7616", "PID_530A", true},
      {"USB\\VID_7616&PID_530A&MI_00\\7&1&0000", "VID_7616", "PID_530A", true},  // composite interface
      {"USB\\VID_7616&PID_530A&MI_01\\7&1&0001", "VID_7616", "PID_530A", true},
      {"USB#VID_7616#PID_530A", "VID_7616", "PID_530A", true},  // "#" separates too
      {"USB\\vid_7616&pid_530a\\X", "", "", false},                               // case-sensitive
      {"USB\\VID_7616&PID_530a\\X", "VID_7616", "PID_530a", false},
      {"USB\\VID_1234&PID_530A\\X&VID_7616", "VID_7616", "PID_530A", true},      // the last one wins
      {"USB\\VID_7616&PID_530A\\X&VID_1234", "VID_1234", "PID_530A", false},
      {"USB\\VID_76160&PID_530A\\X", "VID_76160", "PID_530A", false},            // whole token
      {"USB\\VID_7616", "VID_7616", "", false},
      {"", "", "", false},
      {"\\\\&&##", "", "", false},
  };
  for (const auto& c : cases) {
    IdentifierTokens tokens = PickIdentifierTokens(c.identifier);
    EXPECT_EQ(tokens.vendor, c.vendor) << c.identifier;
    EXPECT_EQ(tokens.product, c.product) << c.identifier;
    EXPECT_EQ(IsMouseIdentifier(c.identifier), c.mouse) << c.identifier;
  }
}

// Worked from the first row: the leading "\\?\" is dropped, the text is uppercased, "#" becomes
// "\\", and the trailing "{...}" part is removed. A path with no "#" is only uppercased, and an
// empty path stays empty.
TEST(PresenceTokens, ArrivalPathsAreMadeIntoIdentifiers) {
  struct Case {
    const char* path;
    const char* identifier;
  } cases[] = {
      {"\\\\?\\usb#vid_7616&pid_530a#test0001#{a5dcbf10-6530-11d2-901f-00c04fb951ed}",
       "USB\\VID_7616&PID_530A\\TEST0001"},
      {"\\\\?\\USB#VID_7616&PID_530A&MI_00#7&1&0000#{A5DCBF10-6530-11D2-901F-00C04FB951ED}",
       "USB\\VID_7616&PID_530A&MI_00\\7&1&0000"},
      {"\\\\?\\usb#vid_046d&pid_c077#5&2#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", "USB\\VID_046D&PID_C077\\5&2"},
      {"usb#vid_7616&pid_530a#x#{guid}", "USB\\VID_7616&PID_530A\\X"},  // no prefix to drop
      {"no separator", "NO SEPARATOR"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ArrivalPathToIdentifier(c.path), c.identifier) << c.path;
  // Row 0 carries vendor 7616 and product 530A, so it is the mouse; row 2 carries 046D and C077,
  // so it is not.
  EXPECT_TRUE(IsMouseIdentifier(ArrivalPathToIdentifier(cases[0].path)));
  EXPECT_FALSE(IsMouseIdentifier(ArrivalPathToIdentifier(cases[2].path)));
}

using SimulatedPresence = kztest::SimMouseFixture;

TEST_F(SimulatedPresence, TheSimulatedMouseIsPresentUnlessUnplugged) {
  EXPECT_TRUE(IsMousePresent(hidm_));
  EXPECT_EQ(PresentMouseIdentifiers(hidm_), std::vector<std::string>{SimulatedMouse::kIdentifier});
  EXPECT_TRUE(IsMouseIdentifier(SimulatedMouse::kIdentifier));
  mouse_->Unplug();
  EXPECT_FALSE(IsMousePresent(hidm_));
  mouse_->Plug();
  EXPECT_TRUE(IsMousePresent(hidm_));
}

// ProcessPendingEvents returns only the number of arrivals. A removal still reaches the second
// callback but adds nothing to that count. Two plugs in a row give two arrivals, and each is
// logged as "mouse insert". WaitForEvents(0) only polls and never waits.
TEST_F(SimulatedPresence, PluggingTheSimulatedMouseInIsAnArrivalPullingItOutARemoval) {
  std::vector<std::string> arrivals, removals;
  ArrivalMonitor monitor(
      mouse_, [&](const std::string& identifier) { arrivals.push_back(identifier); },
      [&](const std::string& identifier) { removals.push_back(identifier); });
  ASSERT_TRUE(monitor.Start());
  ASSERT_GE(monitor.Fd(), 0);
  EXPECT_FALSE(monitor.WaitForEvents(0));
  EXPECT_EQ(monitor.ProcessPendingEvents(), 0);

  mouse_->Unplug();
  ASSERT_TRUE(monitor.WaitForEvents(0));
  EXPECT_EQ(monitor.ProcessPendingEvents(), 0) << "a removal is no arrival";
  EXPECT_EQ(removals, std::vector<std::string>{SimulatedMouse::kIdentifier});
  mouse_->Plug();
  mouse_->Plug();
  ASSERT_TRUE(monitor.WaitForEvents(0));
  EXPECT_EQ(monitor.ProcessPendingEvents(), 2);
  EXPECT_EQ(arrivals, (std::vector<std::string>{SimulatedMouse::kIdentifier, SimulatedMouse::kIdentifier}));
  EXPECT_FALSE(monitor.WaitForEvents(0));
  EXPECT_FALSE(monitor.TakeLostEvents());
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"mouse insert", "mouse insert"}));
}

// The monitor is destroyed at the end of the inner block, so the later Plug must not reach its
// callback or its captured reference to calls.
TEST_F(SimulatedPresence, AMonitorGoneBeforeThePlugIsNotCalled) {
  int calls = 0;
  {
    ArrivalMonitor monitor(mouse_, [&](const std::string&) { ++calls; });
    ASSERT_TRUE(monitor.Start());
  }
  mouse_->Plug();
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace kz::device

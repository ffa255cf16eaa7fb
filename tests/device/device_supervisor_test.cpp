/*
 * Tests DeviceSupervisor, which tracks mouse presence from monitor events and starts a
 * DeviceReader on a tick. It hands the reader's reports and connection events to subscribers
 * through the dispatcher on the owner thread. The fixture installs a CountingMouse as the backend
 * and records each published event name in order. A recorder stands in for the writer thread and a
 * list for the tick timer, so tests see which status queries were submitted and which delays were
 * scheduled. Tests call Tick by hand, pump the QueueDispatcher with RunUntil or RunPending, and
 * take monitor events with TakeEvents.
 */
#include "device/device_supervisor.h"

#include "base/dispatcher.h"
#include "device_fixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace kz::device {
namespace {

using namespace std::chrono_literals;

// A simulated mouse that counts how often it is asked who is present: the supervisor's presence
// comes from events, so that happens once at start, never per tick.
class CountingMouse : public SimulatedMouse {
 public:
  // The counter is atomic because presence may be asked for from a thread other than the test's.
  std::vector<std::string> PresentIdentifiers() override {
    ++scans;
    return SimulatedMouse::PresentIdentifiers();
  }
  std::atomic<int> scans{0};
};

class RecordingWriter : public SequenceWriter {
 public:
  // Only records the commands; the completion callback is never called.
  void Submit(WriteSequence sequence, Done) override {
    for (const std::string& command : sequence.Commands()) commands.push_back(command);
  }
  std::vector<std::string> commands;
};

class DeviceSupervisorTest : public kztest::SimMouseFixture {
 protected:
  void SetUp() override {
    // This must come before the base SetUp, which installs mouse_ as the backend; afterwards
    // mouse_ and counting_ are one object.
    mouse_ = counting_;
    SimMouseFixture::SetUp();
    DeviceEvents events;
    // onOwnerThread_ is ANDed, so a single call off the owner thread leaves it false for the rest
    // of the test.
    events.report = [this](const StatusReport& report) {
      onOwnerThread_ = onOwnerThread_ && dispatcher_.OnOwnerThread();
      reports_.push_back(report);
      published_.push_back("report");
    };
    events.connecting = [this] { published_.push_back("connecting"); };
    events.arrived = [this] { published_.push_back("arrived"); };
    events.left = [this] {
      onOwnerThread_ = onOwnerThread_ && dispatcher_.OnOwnerThread();
      published_.push_back("left");
    };
    // The subscription is made before any Start, so the first "connecting" is recorded.
    supervisor_.Subscribe(std::move(events));
  }
  void TearDown() override {
    // Stop comes first, so the reader ends while the simulated mouse is still installed.
    supervisor_.Stop();
    SimMouseFixture::TearDown();
  }
  bool WaitFor(const std::string& event) {
    // RunUntil runs queued tasks on this thread, so published_ is only written here; it returns
    // false after 20 seconds.
    return dispatcher_.RunUntil([&] { return Count(event) > 0; }, 20s);
  }
  int Count(const std::string& event) const {
    return static_cast<int>(std::count(published_.begin(), published_.end(), event));
  }
  // What the window's socket notifier does when the monitor's descriptor becomes readable.
  void TakeEvents() {
    ASSERT_GE(supervisor_.Fd(), 0);
    supervisor_.ProcessEvents();
  }

  std::shared_ptr<CountingMouse> counting_ = std::make_shared<CountingMouse>();
  QueueDispatcher dispatcher_;
  RecordingWriter writer_;
  std::vector<int> scheduled_;
  std::vector<std::string> published_;
  std::vector<StatusReport> reports_;
  bool onOwnerThread_ = true;
  // Declared last, so the members its arguments refer to are already constructed; the schedule
  // callback records the delay in milliseconds instead of arming a timer.
  DeviceSupervisor supervisor_{hidm_, dispatcher_, writer_, [this](int ms) { scheduled_.push_back(ms); }};
};

TEST_F(DeviceSupervisorTest, ReportsReachSubscribersOnTheOwnerThreadAndTicksScanNothing) {
  supervisor_.Start();
  // Start scans once for presence (scans stays 1) and schedules a single tick.
  EXPECT_EQ(scheduled_, std::vector<int>{DeviceSupervisor::kStatusTickMs}) << "the first tick is due in a second";
  EXPECT_TRUE(supervisor_.Present());
  EXPECT_FALSE(supervisor_.ReaderRunning()) << "nothing is read before the first tick";

  supervisor_.Tick();  // starts the reader, which asks for the state itself
  EXPECT_TRUE(supervisor_.ReaderRunning());
  ASSERT_TRUE(WaitFor("report"));
  EXPECT_EQ(published_.front(), "connecting") << "the connection is announced before its first report";
  EXPECT_EQ(reports_.front().FirmwareText(), "0.3");
  EXPECT_TRUE(writer_.commands.empty());

  // Later ticks ask the running reader's mouse through the writer thread, one request each.
  for (int i = 0; i < 5; ++i) supervisor_.Tick();
  EXPECT_EQ(writer_.commands, std::vector<std::string>(5, "03F9"));
  EXPECT_EQ(Count("connecting"), 1);
  EXPECT_EQ(counting_->scans, 1) << "presence comes from events: one scan at start, none per tick";
  EXPECT_TRUE(onOwnerThread_);
}

TEST_F(DeviceSupervisorTest, AnUnplugEndsTheReaderAndAPlugIsAnArrivalThatStartsTheCadenceOver) {
  supervisor_.Start();
  supervisor_.Tick();
  ASSERT_TRUE(WaitFor("report"));

  counting_->Unplug();
  ASSERT_TRUE(WaitFor("left"));
  EXPECT_FALSE(supervisor_.ReaderRunning());
  // Tick takes the pending unplug event first, so it neither starts a reader nor submits a query.
  supervisor_.Tick();  // the unplug's event is taken first: nothing starts, nothing is asked
  EXPECT_FALSE(supervisor_.Present());
  EXPECT_FALSE(supervisor_.ReaderRunning());
  EXPECT_TRUE(writer_.commands.empty());
  EXPECT_EQ(Count("connecting"), 1);

  counting_->Plug();
  // The arrival event schedules a second tick and logs "mouse insert"; the reader starts only on
  // the next Tick.
  TakeEvents();
  EXPECT_TRUE(supervisor_.Present());
  EXPECT_EQ(scheduled_, std::vector<int>(2, DeviceSupervisor::kStatusTickMs)) << "an arrival schedules a tick";
  ASSERT_TRUE(WaitFor("arrived"));
  EXPECT_EQ(LogLines().back(), "mouse insert");
  supervisor_.Tick();
  EXPECT_TRUE(supervisor_.ReaderRunning());
  dispatcher_.RunUntil([&] { return reports_.size() >= 2; }, 20s);
  ASSERT_EQ(reports_.size(), 2u) << "a fresh reader reports again";
  EXPECT_EQ(Count("connecting"), 2);
  EXPECT_EQ(counting_->scans, 1);
  EXPECT_TRUE(onOwnerThread_);
}

TEST_F(DeviceSupervisorTest, NothingIsPublishedAfterStopOrToAnUnsubscriber) {
  int second = 0;
  DeviceEvents other;
  other.report = [&](const StatusReport&) { ++second; };
  const int id = supervisor_.Subscribe(other);
  supervisor_.Start();
  supervisor_.Tick();
  ASSERT_TRUE(WaitFor("report"));
  EXPECT_EQ(second, static_cast<int>(reports_.size()));
  supervisor_.Unsubscribe(id);
  const int before = second;

  // After Stop, the unplug, plug, tick and pending tasks below publish nothing to either
  // subscriber.
  supervisor_.Stop();  // the reader ends, but not by itself: the mouse did not leave
  EXPECT_FALSE(supervisor_.ReaderRunning());
  counting_->Unplug();
  counting_->Plug();
  supervisor_.Tick();
  dispatcher_.RunPending();
  EXPECT_EQ(Count("left"), 0);
  EXPECT_EQ(Count("arrived"), 0);
  EXPECT_FALSE(supervisor_.ReaderRunning());
  EXPECT_EQ(second, before);
}

}  // namespace
}  // namespace kz::device

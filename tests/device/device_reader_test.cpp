/*
 * Tests DeviceReader, which runs on its own thread against the fixture's simulated mouse. On start
 * it sends the status query 03 F9 and then reads in a loop. Each well-formed status report goes to
 * the status callback, and the end callback runs when a read fails or the mouse is gone. Collector
 * gathers both callbacks under one mutex so that tests wait on a condition variable instead of
 * sleeping. Where the reader does not end by itself, the tests call Stop and then Join, and they
 * check the log lines the reader wrote for what it read.
 */
#include "device/device_reader.h"

#include "device/status_report.h"
#include "device_fixture.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kz::device {
namespace {

// Collects what the reader hands over, and lets a test wait for it without timing assumptions.
class Collector {
 public:
  // The lambda captures this, so the Collector must outlive the reader's thread; each test
  // declares it before the reader, so it is destroyed after the reader.
  DeviceReader::StatusCallback OnStatus() {
    return [this](const StatusReport& report) {
      std::lock_guard lock(mutex_);
      reports_.push_back(report);
      changed_.notify_all();
    };
  }
  DeviceReader::EndCallback OnEnd() {
    return [this] {
      std::lock_guard lock(mutex_);
      ++ends_;
      changed_.notify_all();
    };
  }
  // The predicate is checked under the lock, so a notify that came before the wait is not lost;
  // the wait gives up after 20 seconds and returns false, so ASSERT_TRUE fails instead of hanging.
  bool WaitForReports(size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return reports_.size() >= count; });
  }
  bool WaitForEnds(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return ends_ >= count; });
  }
  // Returns a copy, so the caller can index it while the reader thread keeps appending.
  std::vector<StatusReport> Reports() {
    std::lock_guard lock(mutex_);
    return reports_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<StatusReport> reports_;
  int ends_ = 0;
};

using DeviceReaderTest = kztest::SimMouseFixture;

TEST_F(DeviceReaderTest, AsksForTheStateAndDeliversEachStatusReport) {
  Collector collector;
  DeviceReader reader(hidm_, collector.OnStatus(), collector.OnEnd());
  ASSERT_TRUE(reader.Start());
  EXPECT_FALSE(reader.Start());  // one at a time
  ASSERT_TRUE(collector.WaitForReports(1));
  EXPECT_TRUE(reader.IsRunning());
  EXPECT_EQ(collector.Reports()[0].FirmwareText(), "0.3");
  // The reader sends the status query itself on start, so it is the first write the mouse sees.
  EXPECT_EQ(mouse_->Trace().front(), "03 F9");

  // A report that does not start with 0x03 is only logged; the next status report still arrives.
  mouse_->PushReport({0x01, 0x02, 0xAB});
  // A full 25-byte status report, the same length as the mouse's own answer in the log below; a
  // 3-byte one is rejected as too short.
  std::vector<unsigned char> report(25, 0);
  report[0] = 0x03;
  // The firmware text is taken from byte 22 as two digits: the answer's 0x03 reads "0.3", and this
  // 0x12 reads "1.2".
  report[22] = 0x12;
  mouse_->PushReport(report);
  ASSERT_TRUE(collector.WaitForReports(2));
  EXPECT_EQ(collector.Reports()[1].FirmwareText(), "1.2");
  // Still two reports, so the 01 02 AB report added none.
  EXPECT_EQ(collector.Reports().size(), 2u);

  reader.Stop();
  reader.Join();
  EXPECT_FALSE(reader.IsRunning());
  EXPECT_FALSE(IsConnectionOpen(hidm_));

  // Per read the reader logs "wait for hid", the byte count and a hex dump with a trailing blank;
  // "send 03f9" comes first from its own query.
  std::vector<std::string> lines = LogLines();
  const std::vector<std::string> expected = {
      "send 03f9",
      "wait for hid",
      "hid ret bytes:25",
      "03 f9 00 01 20 40 80 a4 00 11 00 91 ff 00 91 ff 00 00 00 00 00 00 03 00 00 ",
      "wait for hid",
      "hid ret bytes:3",
      "01 02 ab ",
      "wait for hid",
      "hid ret bytes:25",
      "03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 12 00 00 ",
  };
  // Only the prefix is compared, because the tail depends on where Stop catches the reader.
  ASSERT_GE(lines.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
  // The stop finds the reader either blocked in its read (which then returns 0) or just before it.
  std::vector<std::string> tail(lines.begin() + expected.size(), lines.end());
  const std::vector<std::string> blocked = {"wait for hid", "hid ret bytes:0"};
  EXPECT_TRUE(tail == blocked || tail == std::vector<std::string>{"wait for hid"}) << ::testing::PrintToString(tail);
}

TEST_F(DeviceReaderTest, AShortStatusReportIsLoggedNotDelivered) {
  Collector collector;
  DeviceReader reader(hidm_, collector.OnStatus(), collector.OnEnd());
  ASSERT_TRUE(reader.Start());
  ASSERT_TRUE(collector.WaitForReports(1));
  mouse_->PushReport({0x03, 0x01, 0x02});
  // The click's report arrives after the short one, which shows that the reader went on reading
  // after ignoring it.
  mouse_->Click(StatusReport::kClickRight);
  ASSERT_TRUE(collector.WaitForReports(2));
  EXPECT_EQ(collector.Reports()[1].clickFlags, StatusReport::kClickRight);
  EXPECT_EQ(collector.Reports().size(), 2u);
  reader.Stop();
  reader.Join();
  std::vector<std::string> lines = LogLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "status report of 3 bytes is too short, ignored"), lines.end());
}

TEST_F(DeviceReaderTest, UnpluggingEndsTheReaderAndClosesTheLibraryThenAFreshOneRuns) {
  Collector collector;
  DeviceReader reader(hidm_, collector.OnStatus(), collector.OnEnd());
  ASSERT_TRUE(reader.Start());
  ASSERT_TRUE(collector.WaitForReports(1));

  // The blocked read fails, so the reader logs the return value and the library's text, calls the
  // end callback and closes the connection; Join then returns without Stop.
  mouse_->Unplug();
  ASSERT_TRUE(collector.WaitForEnds(1));
  reader.Join();
  EXPECT_FALSE(reader.IsRunning());
  EXPECT_FALSE(IsConnectionOpen(hidm_));
  std::vector<std::string> lines = LogLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "hid ret bytes:" + std::to_string(kHidErrRead));
  EXPECT_EQ(lines.back(), "hid err:read failed: device disconnected");

  mouse_->Plug();
  // The same DeviceReader can be started again once its thread has ended and been joined, and it
  // reopens the connection.
  ASSERT_TRUE(reader.Start());
  ASSERT_TRUE(collector.WaitForReports(2));
  EXPECT_TRUE(reader.IsRunning());
  EXPECT_TRUE(IsConnectionOpen(hidm_));
}

TEST_F(DeviceReaderTest, AReadErrorEndsTheReaderWithTheLibrarysText) {
  Collector collector;
  DeviceReader reader(hidm_, collector.OnStatus(), collector.OnEnd());
  ASSERT_TRUE(reader.Start());
  ASSERT_TRUE(collector.WaitForReports(1));
  // The next read fails; the reader ends and closes the mouse, as checked below.
  mouse_->SetFailReads(true);
  ASSERT_TRUE(collector.WaitForEnds(1));
  reader.Join();
  EXPECT_EQ(LogLines().back(), "hid err:read failed: simulated read failure");
  EXPECT_FALSE(mouse_->IsOpen());
}

// The open fails at once, so only the end callback runs and no report is delivered.
TEST_F(DeviceReaderTest, WithoutAMouseTheReaderEndsAtOnce) {
  mouse_->Unplug();
  Collector collector;
  DeviceReader reader(hidm_, collector.OnStatus(), collector.OnEnd());
  ASSERT_TRUE(reader.Start());
  ASSERT_TRUE(collector.WaitForEnds(1));
  reader.Join();
  EXPECT_TRUE(collector.Reports().empty());
}

// Writers on other threads while the reader is blocked in its read: each write is taken, every
// status query is answered, and stopping ends the blocked read. Run under ThreadSanitizer too.
TEST_F(DeviceReaderTest, WritesAreTakenWhileTheReaderIsBlocked) {
  Collector collector;
  DeviceReader reader(hidm_, collector.OnStatus(), collector.OnEnd());
  ASSERT_TRUE(reader.Start());
  ASSERT_TRUE(collector.WaitForReports(1));  // the reader is now in its loop

  // 3 threads of 50 writes each, every tenth followed by a query: 15 queries, so 16 reports in
  // all, and a trace of 1 + 150 + 15 = 166 writes.
  constexpr int kThreads = 3, kWrites = 50;
  std::atomic<int> failures{0};
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < kWrites; ++i) {
        char text[64];
        // The fifth byte runs from 1 to 0xA4; for example t=2, i=49 gives 149 % 164 + 1 = 150 =
        // 0x96.
        std::snprintf(text, sizeof text, "03 10 04 01 %02X 40 80 A4", (t * kWrites + i) % 0xA4 + 1);
        if (!SendCommandText(hidm_, text)) ++failures;
        if (i % 10 == 9 && !SendCommandText(hidm_, "03F9")) ++failures;
      }
    });
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(failures.load(), 0);
  // Each query's answer must come back through the reader blocked in its read.
  ASSERT_TRUE(collector.WaitForReports(1 + kThreads * kWrites / 10));
  EXPECT_EQ(mouse_->Trace().size(), static_cast<size_t>(1 + kThreads * (kWrites + kWrites / 10)));
  EXPECT_TRUE(reader.IsRunning());

  reader.Stop();
  reader.Join();
  EXPECT_FALSE(reader.IsRunning());
}

// Stop comes right after Start while a sender writes; the sends' results go unchecked since they
// may fail once the connection closes, and each of the 20 rounds only has to reach Join without
// hanging.
TEST_F(DeviceReaderTest, StoppingRacesWithSendersWithoutHanging) {
  for (int round = 0; round < 20; ++round) {
    Collector collector;
    DeviceReader reader(hidm_, collector.OnStatus(), collector.OnEnd());
    ASSERT_TRUE(reader.Start());
    std::thread sender([this] {
      for (int i = 0; i < 20; ++i) SendCommandText(hidm_, "03F9");
    });
    reader.Stop();
    sender.join();
    reader.Join();
    EXPECT_FALSE(reader.IsRunning());
  }
}

}  // namespace
}  // namespace kz::device

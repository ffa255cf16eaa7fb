#pragma once
// Looks after the mouse for the window: whether it is plugged in, the reader that takes its status
// reports, and the status request the mouse needs to report at all. Subscribers hear of reports and
// of the connection coming and going on the owner thread, through the dispatcher.
//
// Presence comes from the arrival monitor's events: the backend is asked who is present once at
// Start and again only when the monitor lost events (or could not be made). A tick therefore
// costs no scan of the system's devices.
//
// Cadence: one tick kStatusTickMs after Start and after each arrival (the owner's timer calls
// Tick). A tick with the mouse present starts the reader when none runs (the reader asks for the
// state itself) and otherwise hands one status request to the writer thread.
//
// Everything but the reader's own thread runs on the owner thread: Start, Tick, ProcessEvents,
// Stop and the subscribers.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/dispatcher.h"
#include "device/status_report.h"
#include "device/write_sequence.h"

namespace kz::device {

class ArrivalMonitor;
class DeviceReader;
class HidBackend;
class HidmState;

struct DeviceEvents {
  std::function<void(const StatusReport& report)> report;
  // A fresh connection is about to be made: the mouse may not be the one written before.
  std::function<void()> connecting;
  // The mouse was plugged in.
  std::function<void()> arrived;
  // The reader ended by itself: the mouse was unplugged or stopped answering.
  std::function<void()> left;
};

class DeviceSupervisor {
 public:
  static constexpr int kStatusTickMs = 1000;
  // Asks the owner to call Tick once, after the given time (a newer request replaces an older).
  using ScheduleTick = std::function<void(int milliseconds)>;

  // `hidm` (the services' connection) and `writer` outlive the supervisor.
  DeviceSupervisor(HidmState& hidm, Dispatcher& dispatcher, SequenceWriter& writer, ScheduleTick schedule);
  ~DeviceSupervisor();  // stops
  DeviceSupervisor(const DeviceSupervisor&) = delete;
  DeviceSupervisor& operator=(const DeviceSupervisor&) = delete;

  // Called on the reader's thread with each report, instead of publishing it: for an owner that
  // brings reports to its thread itself (the profile switcher stamps and batches them). Set before
  // Start.
  // `beforeRead`, also on the reader's thread, runs right before each read.
  using ReportSink = std::function<void(const StatusReport& report)>;
  void SendReportsTo(ReportSink sink, std::function<void()> beforeRead = {});

  // Returns an id for Unsubscribe.
  int Subscribe(DeviceEvents events);
  void Unsubscribe(int id);

  // Learns who is present, starts listening for arrivals and schedules the first tick.
  void Start();
  // Readable while presence events wait; -1 without a monitor. The owner watches it and calls
  // ProcessEvents.
  int Fd() const;
  void ProcessEvents();
  void Tick();
  // Ends the reader and waits for it; nothing is published afterwards.
  void Stop();

  bool Present() const { return present_; }
  bool ReaderRunning() const;

 private:
  void Enumerate();
  template <typename Call>
  void Publish(Call call);

  HidmState& hidm_;
  std::shared_ptr<HidBackend> backend_;
  Dispatcher& dispatcher_;
  SequenceWriter& writer_;
  ScheduleTick schedule_;
  ReportSink sink_;
  std::unique_ptr<DeviceReader> reader_;
  std::unique_ptr<ArrivalMonitor> monitor_;
  bool monitoring_ = false;
  bool present_ = false;
  bool stopped_ = false;
  std::map<int, DeviceEvents> subscribers_;
  int nextId_ = 1;
  // Tasks posted to the owner thread check this: they may run after the supervisor is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kz::device

#pragma once
// Notices the mouse being plugged in and pulled out while the program runs.
//
// Start() opens a libudev monitor (or, when the backend is the simulated mouse, listens to the
// simulator's Plug and Unplug). Fd() is readable while events wait: the owner watches it and calls
// ProcessPendingEvents(), which reads every waiting event without blocking and calls the arrival
// callback once per arrival of the mouse (after the log line "mouse insert") and the removal
// callback once per removal. Other devices are read and dropped. The callbacks run on the thread
// that calls ProcessPendingEvents.
//
// The kernel drops events when nobody reads them fast enough; TakeLostEvents() then answers true
// once, and the owner asks the backend who is present instead of trusting the events.
#include <functional>
#include <memory>
#include <string>

struct udev;
struct udev_monitor;

namespace kz::device {

class HidBackend;

class ArrivalMonitor {
 public:
  using Callback = std::function<void(const std::string& identifier)>;

  ArrivalMonitor(std::shared_ptr<HidBackend> backend, Callback onMouseArrival, Callback onMouseRemoval = {});
  ~ArrivalMonitor();
  ArrivalMonitor(const ArrivalMonitor&) = delete;
  ArrivalMonitor& operator=(const ArrivalMonitor&) = delete;

  // False when no monitor could be made.
  bool Start();
  int Fd() const;  // -1 before a successful Start
  // Handles every waiting event; returns the number of arrivals of the mouse.
  int ProcessPendingEvents();
  // Waits up to `timeoutMs` for Fd() to become readable (-1: without limit); true when it is.
  bool WaitForEvents(int timeoutMs) const;
  // True when events were lost since the last call.
  bool TakeLostEvents();

 private:
  struct SimulatedSource;
  int ProcessUdev();
  int ProcessSimulated();
  void Arrived(const std::string& identifier);

  std::shared_ptr<HidBackend> backend_;
  Callback onMouseArrival_;
  Callback onMouseRemoval_;
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  std::shared_ptr<SimulatedSource> simulated_;
  bool lost_ = false;
};

}  // namespace kz::device

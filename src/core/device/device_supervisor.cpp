#include "device/device_supervisor.h"

#include "device/arrival_monitor.h"
#include "device/device_reader.h"
#include "device/hidm.h"

namespace kz::device {

DeviceSupervisor::DeviceSupervisor(HidmState& hidm, Dispatcher& dispatcher, SequenceWriter& writer,
                                   ScheduleTick schedule)
    : hidm_(hidm), dispatcher_(dispatcher), writer_(writer), schedule_(std::move(schedule)) {
  // The reader's thread only hands reports over; subscribers take them on the owner thread.
  reader_ = std::make_unique<DeviceReader>(
      hidm,
      [this](const StatusReport& report) {
        if (sink_) sink_(report);
        else Publish([report](DeviceEvents& e) { if (e.report) e.report(report); });
      },
      [this] { Publish([](DeviceEvents& e) { if (e.left) e.left(); }); });
}

DeviceSupervisor::~DeviceSupervisor() { Stop(); }

void DeviceSupervisor::SendReportsTo(ReportSink sink, std::function<void()> beforeRead) {
  sink_ = std::move(sink);
  reader_->SetBeforeRead(std::move(beforeRead));
}

int DeviceSupervisor::Subscribe(DeviceEvents events) {
  subscribers_[nextId_] = std::move(events);
  return nextId_++;
}

void DeviceSupervisor::Unsubscribe(int id) { subscribers_.erase(id); }

// Posted even from the owner thread, so that a subscriber is never called from inside another
// subscriber or a tick, and reports and connection changes keep the order they happened in.
template <typename Call>
void DeviceSupervisor::Publish(Call call) {
  std::weak_ptr<bool> alive = alive_;
  dispatcher_.Post([this, alive, call] {
    if (alive.expired() || stopped_) return;
    // A copy: a subscriber may subscribe or unsubscribe while being called.
    std::map<int, DeviceEvents> subscribers = subscribers_;
    for (auto& [id, events] : subscribers) call(events);
  });
}

void DeviceSupervisor::Start() {
  // The backend in place now is the one watched; the simulated mouse reports its own plugging.
  backend_ = hidm_.Backend();
  monitor_ = std::make_unique<ArrivalMonitor>(
      backend_,
      [this](const std::string&) {
        present_ = true;
        if (schedule_) schedule_(kStatusTickMs);
        Publish([](DeviceEvents& e) { if (e.arrived) e.arrived(); });
      },
      [this](const std::string&) { present_ = false; });
  monitoring_ = monitor_->Start();
  Enumerate();
  if (schedule_) schedule_(kStatusTickMs);
}

void DeviceSupervisor::Enumerate() {
  std::shared_ptr<HidBackend> backend = hidm_.Backend();
  present_ = backend && !backend->PresentIdentifiers().empty();
}

int DeviceSupervisor::Fd() const { return monitoring_ ? monitor_->Fd() : -1; }

void DeviceSupervisor::ProcessEvents() {
  if (!monitoring_) return;
  monitor_->ProcessPendingEvents();
  if (monitor_->TakeLostEvents()) Enumerate();
}

void DeviceSupervisor::Tick() {
  if (stopped_) return;
  // Events not yet taken count first (an unplug just now must not start a reader). Without a
  // monitor there are no events: asking the backend is the only way to know.
  if (monitoring_) ProcessEvents();
  else Enumerate();
  if (!present_) return;
  if (reader_->IsRunning()) {
    WriteSequence ask;
    ask.Send(StatusRequestCommand());
    writer_.Submit(std::move(ask), {});
    return;
  }
  Publish([](DeviceEvents& e) { if (e.connecting) e.connecting(); });
  reader_->Start();
}

void DeviceSupervisor::Stop() {
  stopped_ = true;
  reader_->Stop();
  reader_->Join();
}

bool DeviceSupervisor::ReaderRunning() const { return reader_->IsRunning(); }

}  // namespace kz::device

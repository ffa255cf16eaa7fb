/*
 * Turns USB plug and unplug events into mouse arrival and removal callbacks, taking them either
 * from a netlink libudev monitor or from the simulated mouse's plug observer. Start chooses the
 * source once: for the simulated backend it queues each plug event in a shared SimulatedSource and
 * bumps an eventfd, otherwise it opens a udev monitor filtered to USB devices. Fd and
 * WaitForEvents expose the descriptor the owner waits on, and ProcessPendingEvents drains
 * whichever source Start made.
 */
#include "device/arrival_monitor.h"

#include "base/constants.h"
#include "base/log.h"
#include "device/hidm.h"
#include "device/presence.h"
#include "device/sim_mouse.h"
#include "device/udev_identifier.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>
#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kz::device {
namespace {

// The removed device's attributes are gone with it; the event's own PRODUCT value
// ("7616/530a/100") still names the maker and the product.
std::string RemovedMouseIdentifier(udev_device* device) {
  // A removed device whose arrival path still yields the mouse's identifier is used directly;
  // otherwise the PRODUCT property is the fallback.
  std::string identifier = ArrivalPathToIdentifier(UsbArrivalPathOf(device));
  if (IsMouseIdentifier(identifier)) return identifier;
  const char* product = udev_device_get_property_value(device, "PRODUCT");
  unsigned vendorId = 0, productId = 0;
  // sscanf reads the first two hexadecimal fields: "7616/530a/100" gives vendorId 0x7616 and
  // productId 0x530a, and the third field is ignored.
  if (product == nullptr || std::sscanf(product, "%x/%x", &vendorId, &productId) != 2) return {};
  // Any other device gives an empty identifier, which ProcessUdev takes to mean no removal
  // callback.
  if (vendorId != kMouseVendorId || productId != kMouseProductId) return {};
  const char* path = udev_device_get_devpath(device);
  return std::string("USB\\VID_7616&PID_530A\\") + (path != nullptr ? path : "");
}

}  // namespace

// The simulator's plug and unplug events, queued with an eventfd to wake the owner. Shared with the
// observer the simulator keeps, so the descriptor stays valid while a Plug on another thread still
// holds a copy of it.
struct ArrivalMonitor::SimulatedSource {
  std::weak_ptr<SimulatedMouse> mouse;
  int observerId = 0;
  int fd = -1;
  std::mutex mutex;
  std::deque<bool> events;  // true: plugged in
  ~SimulatedSource() {
    if (fd >= 0) ::close(fd);
  }
};

ArrivalMonitor::ArrivalMonitor(std::shared_ptr<HidBackend> backend, Callback onMouseArrival, Callback onMouseRemoval)
    : backend_(std::move(backend)),
      onMouseArrival_(std::move(onMouseArrival)),
      onMouseRemoval_(std::move(onMouseRemoval)) {}

ArrivalMonitor::~ArrivalMonitor() {
  if (simulated_) {
    // The simulator is only looked up, never kept alive, so a simulator already gone needs no
    // unregistering.
    if (auto mouse = simulated_->mouse.lock()) mouse->RemovePlugObserver(simulated_->observerId);
  }
  if (monitor_ != nullptr) udev_monitor_unref(monitor_);
  if (udev_ != nullptr) udev_unref(udev_);
}

bool ArrivalMonitor::Start() {
  // A second Start keeps the existing source and reports success.
  if (Fd() >= 0) return true;
  if (auto mouse = std::dynamic_pointer_cast<SimulatedMouse>(backend_)) {
    auto source = std::make_shared<SimulatedSource>();
    // Non-blocking, so ProcessSimulated's read returns at once when the counter is zero; several
    // writes before one read add up to a single wakeup.
    source->fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (source->fd < 0) return false;
    source->mouse = mouse;
    // The observer holds only a weak pointer, so a Plug arriving after the monitor is destroyed
    // finds nothing and does nothing.
    std::weak_ptr<SimulatedSource> weak = source;
    source->observerId = mouse->AddPlugObserver([weak](bool plugged) {
      if (auto alive = weak.lock()) {
        {
          // The event is queued before the eventfd is written, so an owner woken by the write
          // always finds it.
          std::lock_guard lock(alive->mutex);
          alive->events.push_back(plugged);
        }
        uint64_t one = 1;
        ssize_t ignored = ::write(alive->fd, &one, sizeof one);
        (void)ignored;
      }
    });
    simulated_ = std::move(source);
    return true;
  }
  udev_ = udev_new();
  if (udev_ == nullptr) return false;
  monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
  // Only whole USB devices reach the monitor; if any step fails, everything made so far is
  // released, Fd stays -1 and a later Start can try again.
  if (monitor_ == nullptr || udev_monitor_filter_add_match_subsystem_devtype(monitor_, "usb", "usb_device") < 0 ||
      udev_monitor_enable_receiving(monitor_) < 0) {
    if (monitor_ != nullptr) udev_monitor_unref(monitor_);
    monitor_ = nullptr;
    udev_unref(udev_);
    udev_ = nullptr;
    return false;
  }
  return true;
}

int ArrivalMonitor::Fd() const {
  if (simulated_) return simulated_->fd;
  return monitor_ != nullptr ? udev_monitor_get_fd(monitor_) : -1;
}

bool ArrivalMonitor::WaitForEvents(int timeoutMs) const {
  int fd = Fd();
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  int ready;
  // A signal interrupting poll is retried rather than taken for a timeout.
  do ready = ::poll(&p, 1, timeoutMs);
  while (ready < 0 && errno == EINTR);
  return ready > 0 && (p.revents & POLLIN);
}

int ArrivalMonitor::ProcessPendingEvents() {
  if (simulated_) return ProcessSimulated();
  if (monitor_ != nullptr) return ProcessUdev();
  return 0;
}

void ArrivalMonitor::Arrived(const std::string& identifier) {
  Log("mouse insert");
  if (onMouseArrival_) onMouseArrival_(identifier);
}

// Answers true at most once per loss, then clears the flag.
bool ArrivalMonitor::TakeLostEvents() { return std::exchange(lost_, false); }

int ArrivalMonitor::ProcessUdev() {
  int arrivals = 0;
  // The monitor's socket does not block: this reads what is waiting and stops.
  for (;;) {
    // Cleared first so a stale errno is not mistaken for a receive failure.
    errno = 0;
    udev_device* device = udev_monitor_receive_device(monitor_);
    if (device == nullptr) {
      // "Nothing more" is EAGAIN; anything else (the socket's buffer ran over) may have cost events.
      if (errno != 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) lost_ = true;
      break;
    }
    const char* action = udev_device_get_action(device);
    if (action != nullptr && std::strcmp(action, "add") == 0) {
      std::string identifier = ArrivalPathToIdentifier(UsbArrivalPathOf(device));
      if (IsMouseIdentifier(identifier)) {
        ++arrivals;
        Arrived(identifier);
      }
    } else if (action != nullptr && std::strcmp(action, "remove") == 0) {
      std::string identifier = RemovedMouseIdentifier(device);
      if (!identifier.empty() && onMouseRemoval_) onMouseRemoval_(identifier);
    }
    // Every received device is released, the mouse's and all others.
    udev_device_unref(device);
  }
  return arrivals;
}

int ArrivalMonitor::ProcessSimulated() {
  uint64_t count = 0;
  // Reading resets the counter; with nothing pending the read fails and the queue is left for the
  // next wakeup.
  if (::read(simulated_->fd, &count, sizeof count) != static_cast<ssize_t>(sizeof count)) return 0;
  std::deque<bool> events;
  {
    std::lock_guard lock(simulated_->mutex);
    // Swapped out under the lock so the callbacks run without it, and a plug on another thread can
    // queue meanwhile.
    events.swap(simulated_->events);
  }
  int arrivals = 0;
  // Events are replayed in order, so a plug followed by an unplug ends with the removal.
  for (bool plugged : events) {
    if (plugged) {
      ++arrivals;
      Arrived(SimulatedMouse::kIdentifier);
    } else if (onMouseRemoval_) {
      onMouseRemoval_(SimulatedMouse::kIdentifier);
    }
  }
  return arrivals;
}

}  // namespace kz::device

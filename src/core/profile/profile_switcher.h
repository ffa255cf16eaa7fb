#pragma once
// Makes a profile the active one and brings the mouse to it: the profile buttons, the tray and
// whatever else chooses profiles (it takes a number and a done callback, nothing of a window).
// Only what differs from what the mouse holds is sent.
//
// It also takes the mouse's status reports, from any thread, to the owning thread. A report read
// before the last switch's write had gone out shows the mouse still on the profile switched away
// from; its DPI and lights must not land in the new profile's row, so such a report gives only
// what belongs to the user (see ReceivedReport). Reports are stamped with the number of switches
// whose write had gone out when they were handed over; the owning thread takes a report as
// current only when every switch made so far had gone out by then. Reports that queue up while the
// owning thread is busy are taken together, in order, and stored once.
//
// Owned by the thread that owns the profile session; ReportRead alone may be called elsewhere.
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "base/dispatcher.h"
#include "base/thread_owner.h"
#include "device/status_report.h"
#include "profile/profile_session.h"

namespace kz::profile {

class ProfileSwitcher {
 public:
  // The switch's write: true when every command it needed went out.
  using Done = std::function<void(bool ok)>;
  // Reports were taken on the owning thread: whether they were stored, and how many there were.
  using ReportsTaken = std::function<void(bool saved, int reports)>;

  ProfileSwitcher(ProfileSession& session, Dispatcher& dispatcher);
  ~ProfileSwitcher();
  ProfileSwitcher(const ProfileSwitcher&) = delete;
  ProfileSwitcher& operator=(const ProfileSwitcher&) = delete;

  // Makes `profile` active, loads its pages and writes to the mouse what it needs of them; `done`
  // gets the result on the owning thread. False (nothing changes, `done` is not called) outside
  // 1..5. The profile stays selected when the mouse refuses.
  bool Switch(int profile, Done done);

  // Any thread: a report just read, to be taken on the owning thread by the ReportsTaken handler's
  // owner. Without a handler, reports are let go. Stamped as it is handed over.
  void ReportRead(const device::StatusReport& report) { ReportRead(report, Stamp()); }
  // Any thread: the stamp for a report about to be read. A reader that takes it before each read
  // and hands it over with the report leaves no moment between read and hand-over in which a
  // switch's write could go out unnoticed.
  unsigned Stamp() const { return shared_->written.load(); }
  void ReportRead(const device::StatusReport& report, unsigned stamp);
  // Owning thread: who hears of the reports taken; empty lets further reports go.
  void SetReportsTaken(ReportsTaken taken);
  // Owning thread: takes one report at once, stamped now. The stored result.
  bool TakeReport(const device::StatusReport& report);

 private:
  struct Stamped {
    device::StatusReport report;
    unsigned written = 0;
  };
  // Shared with the writer's thread (the stamp) and with the tasks posted to the owning thread,
  // which may run after this object is gone.
  struct Shared {
    std::atomic<unsigned> written{0};  // switches whose write went out or ended
    std::mutex mutex;
    std::deque<Stamped> queued;  // guarded by mutex
    ProfileSwitcher* owner = nullptr;  // the owning thread's only
    void MarkWritten(unsigned generation);
  };
  void TakeQueued();
  bool Take(const std::vector<Stamped>& reports);

  ProfileSession& session_;
  Dispatcher& dispatcher_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  unsigned requested_ = 0;  // switches made
  ReportsTaken taken_;
  ThreadOwner owner_;
};

}  // namespace kz::profile

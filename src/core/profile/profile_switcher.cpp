#include "profile/profile_switcher.h"

#include "store/users.h"

namespace kz::profile {

void ProfileSwitcher::Shared::MarkWritten(unsigned generation) {
  // A refusal's result comes back after later switches may have gone out: never step back.
  unsigned seen = written.load();
  while (seen < generation && !written.compare_exchange_weak(seen, generation)) {
  }
}

ProfileSwitcher::ProfileSwitcher(ProfileSession& session, Dispatcher& dispatcher)
    : session_(session), dispatcher_(dispatcher) {
  shared_->owner = this;
}

ProfileSwitcher::~ProfileSwitcher() { shared_->owner = nullptr; }

bool ProfileSwitcher::Switch(int profile, Done done) {
  owner_.Check("profile switcher");
  if (profile < 1 || profile > store::kProfileCount) return false;
  session_.SelectProfile(profile);
  const unsigned generation = ++requested_;
  std::shared_ptr<Shared> shared = shared_;
  // Marked on the writer's thread right after the last command, so that a report read from then
  // on counts; a refusal ends the switch too (its result says so).
  session_.WriteChanges(
      [shared, generation, done = std::move(done)](bool ok) {
        shared->MarkWritten(generation);
        if (done) done(ok);
      },
      [shared, generation] { shared->MarkWritten(generation); });
  return true;
}

void ProfileSwitcher::ReportRead(const device::StatusReport& report, unsigned stamp) {
  bool first = false;
  {
    std::lock_guard lock(shared_->mutex);
    first = shared_->queued.empty();
    shared_->queued.push_back({report, stamp});
  }
  if (!first) return;  // the task already posted takes this one along
  std::weak_ptr<Shared> weak = shared_;
  dispatcher_.Post([weak] {
    if (auto shared = weak.lock(); shared && shared->owner) shared->owner->TakeQueued();
  });
}

void ProfileSwitcher::SetReportsTaken(ReportsTaken taken) {
  owner_.Check("profile switcher");
  taken_ = std::move(taken);
}

bool ProfileSwitcher::TakeReport(const device::StatusReport& report) {
  return Take({{report, Stamp()}});
}

void ProfileSwitcher::TakeQueued() {
  std::vector<Stamped> reports;
  {
    std::lock_guard lock(shared_->mutex);
    reports.assign(shared_->queued.begin(), shared_->queued.end());
    shared_->queued.clear();
  }
  if (!taken_) return;
  const bool saved = Take(reports);
  taken_(saved, static_cast<int>(reports.size()));
}

bool ProfileSwitcher::Take(const std::vector<Stamped>& reports) {
  owner_.Check("profile switcher");
  std::vector<ReceivedReport> received;
  received.reserve(reports.size());
  for (const Stamped& stamped : reports) received.push_back({stamped.report, stamped.written == requested_});
  return session_.ApplyStatusReports(received);
}

}  // namespace kz::profile

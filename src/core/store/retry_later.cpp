/*
 * Runs database work now and, while it answers kBusy, again from dispatcher timers until it goes
 * through. Waiting work is kept by name with its latest attempt and every run's finished callback.
 * Schedule sets at most one timer per name, Try reruns the attempt, and Finish erases the entry
 * before telling each callback in run order.
 */
#include "store/retry_later.h"

#include "store/database.h"

namespace kz::store {

RetryLater::RetryLater(Dispatcher& dispatcher, std::chrono::milliseconds pause)
    : dispatcher_(dispatcher), pause_(pause) {}

RetryLater::~RetryLater() = default;

RetryLater::Outcome RetryLater::Run(const std::string& name, std::function<Outcome()> attempt, Finished finished) {
  const Outcome outcome = attempt();
  Work& work = waiting_[name];
  // The callback joins the list before the outcome is known, so a run that is done at once also
  // settles any older waiting run of that name.
  work.finished.push_back(std::move(finished));
  if (outcome != Outcome::kBusy) {
    // Done now: an older run still waiting has nothing left to do either.
    Finish(name, outcome == Outcome::kDone);
    return outcome;
  }
  work.attempt = std::move(attempt);
  Schedule(name);
  return outcome;
}

bool RetryLater::Waiting(const std::string& name) const { return waiting_.count(name) != 0; }

void RetryLater::TryWaitingNow() {
  std::vector<std::string> names;
  for (const auto& [name, work] : waiting_) names.push_back(name);
  // Names are copied first because Try erases finished work from the map.
  for (const std::string& name : names) Try(name);
}

void RetryLater::Schedule(const std::string& name) {
  auto it = waiting_.find(name);
  if (it == waiting_.end() || it->second.scheduled) return;  // one timer per work
  it->second.scheduled = true;
  std::weak_ptr<bool> alive = alive_;
  dispatcher_.PostAfter(pause_, [this, alive, name] {
    // An expired alive_ means the RetryLater is destroyed, so `this` must not be touched.
    if (alive.expired()) return;
    auto due = waiting_.find(name);
    if (due == waiting_.end()) return;
    due->second.scheduled = false;
    Try(name);
  });
}

void RetryLater::Try(const std::string& name) {
  auto it = waiting_.find(name);
  if (it == waiting_.end()) return;
  // A copy, since the attempt may call Run for this name and replace or erase the stored one.
  std::function<Outcome()> attempt = it->second.attempt;
  const Outcome outcome = attempt();
  if (waiting_.count(name) == 0) return;  // the attempt itself finished this work
  if (outcome == Outcome::kBusy) {
    Schedule(name);
    return;
  }
  Finish(name, outcome == Outcome::kDone);
}

void RetryLater::Finish(const std::string& name, bool ok) {
  auto it = waiting_.find(name);
  if (it == waiting_.end()) return;
  // The entry is gone before any callback runs, so a callback may start the same work afresh.
  std::vector<Finished> finished = std::move(it->second.finished);
  waiting_.erase(it);
  for (Finished& tell : finished)
    if (tell) tell(ok);
}

RetryLater::Outcome OutcomeOf(bool ok, const Database& db) {
  if (ok) return RetryLater::Outcome::kDone;
  return db.LastFailureBusy() ? RetryLater::Outcome::kBusy : RetryLater::Outcome::kFailed;
}

}  // namespace kz::store

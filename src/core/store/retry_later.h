#pragma once
// The window's database work never waits for another program's lock: its connection's busy
// time-out is 0, so a save that meets the lock (kzmousectl storing a profile, say) fails at once.
// Such work is run again after a pause, from the dispatcher's timer, until the lock is gone; the
// user sees the same result then as without the lock, and nothing is dropped.
//
// Work is kept by name: a newer run of the same work while one waits replaces its attempt (a save
// stores what the pages hold when it runs, so the latest is all that is needed); each run's
// `finished` is still told, in the order of the runs.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/dispatcher.h"

namespace kz::store {

class RetryLater {
 public:
  enum class Outcome { kDone, kFailed, kBusy };
  // What the work is told once it has gone through or failed for another reason than the lock.
  using Finished = std::function<void(bool ok)>;

  explicit RetryLater(Dispatcher& dispatcher, std::chrono::milliseconds pause = std::chrono::milliseconds(100));
  // Work still waiting is dropped with it (it is the owner of what the work touches that goes).
  ~RetryLater();
  RetryLater(const RetryLater&) = delete;
  RetryLater& operator=(const RetryLater&) = delete;

  // Owning thread: runs `attempt` now and again after each pause for as long as it answers
  // kBusy; then `finished` (when given) with whether it was done. Returns the first outcome.
  Outcome Run(const std::string& name, std::function<Outcome()> attempt, Finished finished = {});
  // True while work of that name waits for its next try.
  bool Waiting(const std::string& name) const;
  // Owning thread: gives every waiting work its next try now (before its owner goes, say); what
  // still meets the lock waits on as before.
  void TryWaitingNow();

 private:
  struct Work {
    std::function<Outcome()> attempt;
    std::vector<Finished> finished;
    bool scheduled = false;  // its timer is set
  };
  void Finish(const std::string& name, bool ok);
  void Schedule(const std::string& name);
  void Try(const std::string& name);

  Dispatcher& dispatcher_;
  const std::chrono::milliseconds pause_;
  std::map<std::string, Work> waiting_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The outcome of database work that answered `ok`: kBusy when it failed on another connection's
// lock.
class Database;
RetryLater::Outcome OutcomeOf(bool ok, const Database& db);

}  // namespace kz::store

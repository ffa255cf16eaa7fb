/*
 * Runs the background sync of a logged-in account. An upload thread sends the whole sync document
 * when asked. A poll thread compares the service's version with the last one stored and downloads
 * when the service's is newer. RunWorker starts short worker threads. Network calls run off the
 * owner's thread, while database and session steps go to owner_ through Call or Post, and these
 * steps check that the session still holds the token they began with, so a logout or new login
 * during a transfer drops the result. Shutdown, also run by the destructor, signals the quit
 * events, pumps the owner until the threads end or the grace runs out, then cancels transfers and
 * joins every thread.
 */
#include "cloud/sync_engine.h"

#include "app/services.h"
#include "base/constants.h"
#include "base/log.h"
#include "cloud/sync_api.h"
#include "cloud/sync_document.h"
#include "profile/profile_session.h"
#include "store/users.h"

namespace kz::cloud {
namespace {

// The local user counts as logged out even when it holds a token, so it never syncs.
bool LoggedIn(const SessionValues& values) { return !values.token.empty() && values.userName != kLocalUserName; }

}  // namespace

SyncEngine::SyncEngine(app::Services& services, SyncEvents events, AccountHost host, SyncOptions options)
    : services_(services), events_(events), host_(std::move(host)), options_(std::move(options)),
      owner_(services.dispatcher) {}

SyncEngine::~SyncEngine() { Shutdown(); }

void SyncEngine::Start() {
  if (started_ || shutDown_) return;
  started_ = true;
  // Counts the two threads; each lowers it on exit, and Shutdown waits for 0.
  running_ = 2;
  uploadThread_ = std::thread([this] { UploadThread(); });
  pollThread_ = std::thread([this] { PollThread(); });
}

void SyncEngine::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  // Setting uploadRequest together with uploadQuit lets the upload thread send one last document
  // before it stops.
  events_.uploadRequest.Set();
  events_.uploadQuit.Set();
  events_.pollQuit.Set();
  // Pump keeps serving owner calls while it waits, so threads blocked in owner_.Call can go on; it
  // returns once no thread or worker is running, or after shutdownGrace.
  owner_.Pump([&] { return running_.load() == 0 && activeWorkers_.load() == 0; }, options_.shutdownGrace);
  // What is still under way gets no more time: cancelled transfers end within about a second.
  uploadTransfer_.Cancel();
  pollTransfer_.Cancel();
  {
    std::lock_guard lock(workersMutex_);
    for (Worker& worker : workers_) worker.transfer.Cancel();
  }
  owner_.Close();
  if (uploadThread_.joinable()) uploadThread_.join();
  if (pollThread_.joinable()) pollThread_.join();
  // Workers are moved out under the lock and joined without holding it.
  std::list<Worker> workers;
  {
    std::lock_guard lock(workersMutex_);
    workers.splice(workers.end(), workers_);
  }
  for (Worker& worker : workers)
    if (worker.thread.joinable()) worker.thread.join();
}

void SyncEngine::RunWorker(std::function<void(Transfer& transfer)> work) {
  if (shutDown_) return;
  std::lock_guard lock(workersMutex_);
  // Workers that have ended are joined here, so the list holds only the few under way.
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->finished.load()) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
  // std::list keeps an element in place while others are erased, so the thread may hold a
  // reference to its own Worker.
  Worker& worker = workers_.emplace_back();
  activeWorkers_.fetch_add(1);
  worker.thread = std::thread([this, &worker, work = std::move(work)] {
    work(worker.transfer);
    worker.finished = true;
    activeWorkers_.fetch_sub(1);
    // Wakes a Pump waiting in Shutdown so it checks activeWorkers_ again.
    owner_.Notify();
  });
}

bool SyncEngine::TokenIs(const std::string& token) const { return services_.session.Snapshot().token == token; }

// True while the pages hold unsaved edits. The host hears of it once per stretch of held
// downloads, because downloadHeldTold_ is reset as soon as nothing is unsaved.
bool SyncEngine::EditsHoldDownload() {
  if (!services_.Profiles().Unsaved()) {
    downloadHeldTold_ = false;
    return false;
  }
  if (!downloadHeldTold_) {
    Log("download held back: the pages hold an edit");
    if (host_.downloadHeld) host_.downloadHeld();
  }
  downloadHeldTold_ = true;
  return true;
}

bool SyncEngine::DownloadStep(const std::string& userName, const std::string& token, Transfer& transfer,
                              bool* loggedOut, bool keepEdits) {
  // The transfer runs on the calling thread; only the apply and what follows it run on the owner.
  DownloadAnswer answer = GetDocument(userName, token, &transfer, options_.apiBase);
  bool applied = false;
  owner_.Call([&] {
    // A token changed during the transfer belongs to another session: the answer is dropped,
    // applied stays false, and no logout happens.
    if (!TokenIs(token)) return;
    // Looked at where the copy would be applied: an edit made while it was on its way counts.
    if (keepEdits && answer.outcome == CallOutcome::kOk && EditsHoldDownload()) return;
    // Starts as the outcome's reason; ApplyDownloadedDocument replaces it when a document came but
    // cannot be applied.
    std::string problem = answer.outcome == CallOutcome::kNoConnection ? "no connection" : "refused";
    if (answer.outcome == CallOutcome::kOk) {
      // Starts as the current profile, so it stays when the applied row cannot be read.
      int profile = services_.Profiles().ActiveProfile();
      applied = ApplyDownloadedDocument(services_.db, answer.document, userName, profile, &problem);
      if (applied) services_.Profiles().SetActiveProfile(profile);
    }
    if (applied) return;
    Log("download failed: %s", problem.c_str());
    if (host_.message) host_.message(text::kSyncFailedQuit);
    // Only the token that did the download is cleared; a newer login's token is left alone.
    services_.session.Update([&](SessionValues& v) {
      if (v.token == token) v.token.clear();
    });
    if (loggedOut) *loggedOut = true;
    if (host_.showLoginPage) host_.showLoginPage();
  });
  return applied;
}

bool SyncEngine::DownloadAndRefresh(const std::string& userName, const std::string& token, long long version,
                                    Transfer& transfer, bool* loggedOut, std::function<void(bool)> written,
                                    bool keepEdits) {
  // loggedOut is set only on DownloadStep's failure path, so false with it clear means the token
  // changed or edits held the copy back.
  if (!DownloadStep(userName, token, transfer, loggedOut, keepEdits)) return false;
  bool refreshed = false;
  owner_.Call([&] {
    if (!TokenIs(token)) return;
    // The version is stored only after the document was applied, so a failed download is tried
    // again at the next newer version seen.
    RememberSyncVersion(userName, version);
    RefreshAfterDownload(std::move(written));
    refreshed = true;
  });
  return refreshed;
}

void SyncEngine::RememberSyncVersion(const std::string& userName, long long version) {
  store::StoreSyncVersion(services_.db, userName, version);
  services_.session.Update([&](SessionValues& v) { v.syncLast = version; });
}

void SyncEngine::RefreshAfterDownload(std::function<void(bool)> written) {
  profile::ProfileSession& profiles = services_.Profiles();
  profiles.SelectProfile(profiles.ActiveProfile());
  profiles.SaveAll();
  if (host_.pagesReloaded) host_.pagesReloaded(profiles.ActiveProfile());
  profiles.WriteAll(std::move(written));
}

void SyncEngine::OnlineMinute() {
  const SessionValues values = services_.session.Snapshot();
  // A minute is counted only for a session holding a token, then the upload timer is checked.
  if (values.token.empty()) return;
  store::AddOnlineMinute(services_.db, values.userName);
  PeriodicUploadCheck();
}

void SyncEngine::PeriodicUploadCheck() {
  const SessionValues values = services_.session.Snapshot();
  if (values.token.empty()) return;
  const std::time_t now = services_.clock.now();
  // An upload is requested only when more than uploadCheckSeconds have passed since the last one:
  // with 600 and a last upload at 1000, now 1600 waits and 1601 requests.
  if (static_cast<long long>(now) - static_cast<long long>(values.lastUploadTime) <= options_.uploadCheckSeconds)
    return;
  // Saved before the request so the upload reads the pages' edits from the rows; the time is set
  // here so the next minutes do not request again.
  services_.Profiles().SaveAll();
  services_.session.SetLastUploadTime(now);
  events_.uploadRequest.Set();
}

void SyncEngine::ForcedLogOut(const std::string& token, bool alreadyLoggedOut) {
  bool loggedOut = alreadyLoggedOut;
  // Only the refused token is cleared, and only once: a second refusal finds it gone and returns
  // without logging or waiting.
  if (!alreadyLoggedOut) owner_.Call([&] {
    services_.session.Update([&](SessionValues& v) {
      if (v.token == token && !token.empty()) {
        v.token.clear();
        loggedOut = true;
      }
    });
    if (loggedOut && host_.showLoginPage) host_.showLoginPage();
  });
  if (!loggedOut) return;
  Log("sync refused: logged out");
  // Waits up to userActionWait for a user action; the message then goes to the owner and shows
  // only when the window is visible.
  if (!events_.userAction.Wait(options_.userActionWait)) return;
  owner_.Post([this] {
    if (host_.windowVisible && host_.windowVisible() && host_.message) host_.message(text::kSyncFailed);
  });
}

void SyncEngine::UploadThread() {
  for (;;) {
    // uploadPause is the rest between rounds; a quit during it ends the loop.
    if (events_.uploadQuit.Wait(options_.uploadPause)) {
      // The request the window sets on closing is honoured whichever wait it found the thread in.
      if (events_.uploadRequest.IsSet()) UploadOnce();
      break;
    }
    // Waits for a request in one-second steps, so a quit is seen within about a second.
    while (!events_.uploadRequest.Wait(std::chrono::milliseconds(1000)))
      if (events_.uploadQuit.IsSet()) break;
    // Reached without a request only when quit was set during the wait.
    if (!events_.uploadRequest.IsSet()) break;
    UploadOnce();
  }
  running_.fetch_sub(1);
  owner_.Notify();
}

void SyncEngine::UploadOnce() {
  // Cleared before the document is read: a request that comes while this upload runs sets it
  // again, and the next round sends what that request saved.
  events_.uploadRequest.Clear();
  const SessionValues values = services_.session.Snapshot();
  if (!LoggedIn(values)) return;
  std::string problem;
  const std::optional<UploadAnswer> answer = UploadStep(values.userName, values.token, uploadTransfer_, &problem);
  // No answer means the owner's call returned false, the token changed, or the rows could not be
  // read; only the last leaves a problem to log.
  if (!answer) {
    if (!problem.empty()) Log("upload: cannot read the rows: %s", problem.c_str());
    return;
  }
  // A lost connection changes nothing; the next request tries again.
  if (answer->outcome == CallOutcome::kNoConnection) return;
  uploadsAnswered_.fetch_add(1);
  // A refusal means the service no longer takes the token, so the session is logged out.
  if (answer->outcome == CallOutcome::kRefused) ForcedLogOut(values.token);
}

std::optional<UploadAnswer> SyncEngine::UploadStep(const std::string& userName, const std::string& token,
                                                   Transfer& transfer, std::string* problem) {
  std::string document;
  bool built = false;
  // Both a false from Call and a failed build skip the post, so nothing is sent for a changed
  // token.
  if (!owner_.Call([&] { built = TokenIs(token) && BuildSyncDocumentText(services_.db, userName, document, problem); }) ||
      !built)
    return std::nullopt;
  const UploadAnswer answer = PostDocument(userName, token, document, &transfer, options_.apiBase);
  if (answer.outcome != CallOutcome::kOk) return answer;
  owner_.Call([&] {
    if (!TokenIs(token)) return;
    // Renewing the last upload time makes PeriodicUploadCheck wait its full span again.
    services_.session.SetLastUploadTime(services_.clock.now());
    RememberSyncVersion(userName, answer.version);
  });
  return answer;
}

void SyncEngine::PollThread() {
  while (!events_.pollQuit.Wait(options_.pollInterval)) PollOnce();
  running_.fetch_sub(1);
  owner_.Notify();
}

void SyncEngine::PollOnce() {
  const SessionValues values = services_.session.Snapshot();
  if (!LoggedIn(values)) return;
  const VersionAnswer answer = GetServiceVersion(values.userName, values.token, &pollTransfer_, options_.apiBase);
  if (answer.outcome == CallOutcome::kNoConnection) return;
  pollsAnswered_.fetch_add(1);
  if (answer.outcome == CallOutcome::kRefused) {
    ForcedLogOut(values.token);
    return;
  }
  // Downloads only when the service's version is newer than the stored one: syncLast 7 with
  // version 8 downloads, 8 with 8 does not.
  if (values.syncLast >= answer.version) return;
  bool loggedOut = false;
  // keepEdits is true, so a poll never overwrites unsaved edits; when the download already logged
  // out, ForcedLogOut skips clearing the token but still waits for a user action before the
  // message.
  if (!DownloadAndRefresh(values.userName, values.token, answer.version, pollTransfer_, &loggedOut, {}, true) &&
      loggedOut)
    ForcedLogOut(values.token, true);
}

}  // namespace kz::cloud

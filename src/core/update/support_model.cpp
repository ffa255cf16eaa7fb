/*
 * Keeps the support page's state on the owning thread and runs the manual and silent checks on
 * their own threads, which hand every result back as tasks posted through the dispatcher. The
 * model holds a Shared block and every Poster holds a weak reference to it. That block carries a
 * mutex-guarded pointer to the model, which the destructor clears after joining both threads, so a
 * task that arrives later finds no model and does nothing. Progress is thinned to whole-percent
 * steps before it is posted.
 */
#include "update/support_model.h"

#include <cstdio>
#include <mutex>

#include "update/firmware_flash.h"
#include "update/update_texts.h"

namespace kz::update {

// The mutex guards both the model pointer and the last posted progress pair, since worker threads
// read and write them.
struct SupportModel::Shared {
  std::mutex mutex;
  SupportModel* model = nullptr;  // null once the model is gone
  // The last progress handed on, so a fast download does not flood the window thread.
  long long lastDone = -1, lastTotal = -1;
};

namespace {

std::string Format(const char* pattern, const std::string& value) {
  char text[600];
  std::snprintf(text, sizeof text, pattern, value.c_str());
  return text;
}

}  // namespace

SupportModel::SupportModel(Options options) : options_(std::move(options)), shared_(std::make_shared<Shared>()) {
  shared_->model = this;
}

// The threads are joined before the pointer is cleared because their callbacks capture this (the
// flash uses the writer and manualCancel_), so they must end while the members still exist.
SupportModel::~SupportModel() {
  manualCancel_ = true;
  silentCancel_ = true;
  if (manual_.joinable()) manual_.join();
  if (silent_.joinable()) silent_.join();
  std::lock_guard lock(shared_->mutex);
  shared_->model = nullptr;
}

// Hands a task to the owning thread; it runs only while the model still exists. Callbacks that
// may outlive the model (a flash sequence goes on after its check was cancelled) hold this, never
// the model itself.
struct SupportModel::Poster {
  Dispatcher* dispatcher;
  std::weak_ptr<Shared> weak;

  void operator()(std::function<void(SupportModel&)> task) const {
    // Only the weak reference travels with the task, so a queued task never keeps the Shared block
    // or the model alive.
    dispatcher->Post([weak = weak, task = std::move(task)] {
      std::shared_ptr<Shared> shared = weak.lock();
      if (!shared) return;
      SupportModel* model = nullptr;
      {
        std::lock_guard lock(shared->mutex);
        model = shared->model;
      }
      // The owning thread is the one that destroys the model, so it cannot go while the task runs.
      if (model) task(*model);
    });
  }
  void Status(const std::string& line) const {
    (*this)([line](SupportModel& model) {
      model.lines_.push_back(line);
      if (model.observer_.statusLines) model.observer_.statusLines(model.lines_);
    });
  }
  void Progress(long long done, long long total) const {
    std::shared_ptr<Shared> shared = weak.lock();
    if (!shared) return;
    {
      // Whole percents only: a download reports every few kilobytes.
      std::lock_guard lock(shared->mutex);
      // Example: with a total of 1000, done 5 and then done 9 both give 0 and the second is
      // dropped, while done 10 gives 1 and is posted; with a total of 0 or less, a step is every
      // 65536 units of done.
      auto percent = [](long long d, long long t) { return t > 0 ? d * 100 / t : d >> 16; };
      // A new total, a new whole percent or the final done == total is posted; anything else is
      // dropped before the dispatcher is touched.
      if (total == shared->lastTotal && percent(done, total) == percent(shared->lastDone, shared->lastTotal) &&
          done != total)
        return;
      shared->lastDone = done;
      shared->lastTotal = total;
    }
    (*this)([done, total](SupportModel& model) {
      if (model.observer_.progress) model.observer_.progress(done, total);
    });
  }
};

SupportModel::Poster SupportModel::MakePoster() const { return Poster{options_.dispatcher, shared_}; }

void SupportModel::Post(std::function<void(SupportModel&)> task) { MakePoster()(std::move(task)); }

std::string SupportModel::SoftwareLabel() const { return Format(text::kSoftwareVersionLabel, options_.softwareVersion); }

std::string SupportModel::FirmwareLabel() const {
  return Format(text::kFirmwareVersionLabel, options_.firmwareVersion ? options_.firmwareVersion() : std::string());
}

void SupportModel::AddStatusLine(const std::string& line) { MakePoster().Status(line); }

// The cancel pointer refers to one of the model's own atomics; status and progress go through a
// Poster so the worker thread may call them.
CheckEnvironment SupportModel::Environment(const std::atomic<bool>& cancel) {
  CheckEnvironment env;
  env.dataDir = options_.dataDir;
  env.manifestUrl = options_.manifestUrl;
  env.updateKeys = options_.updateKeys;
  env.softwareVersion = options_.softwareVersion;
  env.firmwareVersion = options_.firmwareVersion;
  env.downloader = options_.downloader;
  env.flashed = &flashed_;
  env.cancel = &cancel;
  env.startDelayMs = options_.startDelayMs;
  Poster poster = MakePoster();
  env.status = [poster](const std::string& line) { poster.Status(line); };
  env.progress = [poster](long long done, long long total) { poster.Progress(done, total); };
  return env;
}

bool SupportModel::ManualCheckRunning() const { return manualRunning_; }

void SupportModel::StartManualCheck() {
  // manualRunning_ is raised before the thread starts, so a quick repeat of the command cannot
  // start a second check.
  if (manualRunning_) return;
  if (manual_.joinable()) manual_.join();  // it has ended already
  lines_.clear();
  if (observer_.statusLines) observer_.statusLines(lines_);
  manualCancel_ = false;
  manualRunning_ = true;
  CheckEnvironment env = Environment(manualCancel_);
  Poster poster = MakePoster();
  // Runs and waits on the check thread; flashing_ changes only through posted tasks, so it is
  // written only on the owning thread.
  env.flash = [this, poster](const std::string& path) {
    FlashReport report;
    report.status = [poster](const std::string& line) { poster.Status(line); };
    report.progress = [poster](long long done, long long total) { poster.Progress(done, total); };
    poster([](SupportModel& model) { model.flashing_ = true; });
    bool ok = FlashFirmwareAndWait(path, *options_.writer, report, manualCancel_);
    poster([](SupportModel& model) { model.flashing_ = false; });
    return ok;
  };
  env.firmwareFlashed = [this](const std::string& version) {
    Post([version](SupportModel& model) {
      if (model.options_.firmwareFlashed) model.options_.firmwareFlashed(version);
    });
  };
  env.refreshVersions = [this] {
    Post([](SupportModel& model) {
      if (model.observer_.versionsChanged) model.observer_.versionsChanged();
    });
  };
  env.handOff = [this] {
    Post([](SupportModel& model) {
      if (model.options_.handOff) model.options_.handOff();
    });
  };
  // Progress(0, -1) hides the bar; manualRunning_ is cleared last, after everything the thread
  // posts.
  manual_ = std::thread([this, env, poster] {
    RunManualCheck(env);
    poster.Progress(0, -1);
    manualRunning_ = false;
  });
  // Shown at once, so that it stays ahead of whatever the check thread posts.
  lines_.push_back(text::kChecking);
  if (observer_.statusLines) observer_.statusLines(lines_);
}

void SupportModel::StartSilentCheck() {
  // Only the destructor joins the silent thread, so the silent check runs at most once per model.
  if (silent_.joinable()) return;
  CheckEnvironment env = Environment(silentCancel_);
  env.status = {};
  env.progress = {};
  silent_ = std::thread([this, env] {
    RunSilentCheck(env, [this](const std::string& label) {
      Post([label](SupportModel& model) {
        model.newVersion_ = label;
        if (model.observer_.newVersionLabel) model.observer_.newVersionLabel(label);
      });
    });
  });
}

void SupportModel::FlashFromFile(const std::string& path, std::function<void(bool ok)> done) {
  Poster poster = MakePoster();
  FlashReport report;
  report.status = [poster](const std::string& line) { poster.Status(line); };
  report.progress = [poster](long long doneRecords, long long total) { poster.Progress(doneRecords, total); };
  // Cleared either in the writer's result callback or right below, when the image is refused.
  flashing_ = true;
  std::weak_ptr<Shared> weak = shared_;
  bool submitted = FlashFirmware(path, *options_.writer, report, [this, weak, poster, done](bool ok) {
    // Results of the writer come on the owning thread; the model may be gone by then.
    std::shared_ptr<Shared> shared = weak.lock();
    if (!shared) return;
    {
      std::lock_guard lock(shared->mutex);
      if (!shared->model) return;
    }
    flashing_ = false;
    poster.Progress(0, -1);
    if (done) done(ok);
  });
  // A refused image gives done false at once, still on the owning thread.
  if (!submitted) {
    flashing_ = false;
    if (done) done(false);
  }
}

// Only raises the flags; each thread ends at its next step and is joined by the destructor.
void SupportModel::Stop() {
  manualCancel_ = true;
  silentCancel_ = true;
}

}  // namespace kz::update

/*
 * Hands control to the separate updater program, and reruns this executable with root rights
 * through pkexec. RelaunchElevated waits for the raised copy and ends this process unless pkexec
 * reports a refusal or a failure to run. StartUpdater spawns the updater detached in its own
 * session. ReplacePendingUpdater and HandOverToUpdater use write access to the program folder to
 * decide whether to act directly or to raise first. HandOverToUpdater always ends the process.
 */
#include "app/handoff.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "base/notify.h"
#include "base/paths.h"

// Passed to every spawned child, so pkexec and the updater inherit this process's environment.
extern char** environ;

namespace kz::app {

bool IsUserAdmin() { return ::geteuid() == 0; }

void RelaunchElevated(const std::string& parameters) {
  if (IsUserAdmin()) return;
  std::string self = paths::ExecutablePath();
  if (self.empty()) return;
  std::vector<std::string> args{"pkexec", self};
  std::istringstream words(parameters);
  // Split at whitespace with no quoting; an empty string adds no arguments.
  for (std::string word; words >> word;) args.push_back(word);
  std::vector<char*> argv;
  // The pointers point into args, which lives until the function returns, past the spawn.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp searches PATH; when pkexec cannot be started, the caller simply carries on.
  if (posix_spawnp(&pid, "pkexec", nullptr, nullptr, argv.data(), environ) != 0) return;
  // pkexec tells a refused or impossible raise by 126 / 127; anything else means the raised copy ran.
  int status = 0;
  // Retries only when interrupted by a signal.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal, or a waitpid that failed for another reason (status still 0),
  // falls through to the exit below.
  if (WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127)) return;
  // _Exit skips atexit handlers and static destructors.
  std::_Exit(1);
}

int StartUpdater(const std::string& programDir, const Notifier& notifier) {
  std::string path = programDir + kUpdaterName;
  char* argv[] = {path.data(), nullptr};
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);  // it outlives us
  pid_t pid = 0;
  int rc = posix_spawn(&pid, path.c_str(), nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    char text[128];
    std::snprintf(text, sizeof text, "无法启动更新程序，错误码：%d", rc);
    notifier.Show(text);
    return 0;
  }
  // The process id, or 0 on failure; callers may ignore it.
  return pid;
}

bool ReplacePendingUpdater(const std::string& programDir, const Notifier& notifier) {
  const std::string oldPath = programDir + kUpdaterName;
  const std::string newPath = programDir + kNewUpdaterName;
  if (!paths::FileExists(newPath)) return false;
  // When the folder is not writable and the raise is refused, RelaunchElevated returns and this
  // reports false, so start-up continues with the old updater and the download stays.
  if (!IsUserAdmin() && ::access(programDir.c_str(), W_OK) != 0) {
    RelaunchElevated("");
    return false;
  }
  // A failed copy also leaves kz_update_new in place, so the next start tries again.
  if (!paths::CopyFileOver(newPath, oldPath)) return false;
  ::unlink(newPath.c_str());
  // Its result is not checked: true is returned even when the start failed and the user was
  // notified.
  StartUpdater(programDir, notifier);
  return true;
}

void HandOverToUpdater(const std::string& programDir, const Notifier& notifier) {
  if (IsUserAdmin() || ::access(programDir.c_str(), W_OK) == 0)
    StartUpdater(programDir, notifier);
  else
    RelaunchElevated("update");
  std::_Exit(1);
}

}  // namespace kz::app

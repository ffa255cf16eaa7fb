/*
 * Parses text command lines for the simulated mouse and carries them over a FIFO between
 * processes. ParseSimCommand turns a line into a SimCommand, and ApplySimCommand replays it as
 * Click, Move, Plug or Unplug calls on a SimulatedMouse. On the owning side, SimControl::Start
 * makes or checks the FIFO, opens it and runs Run on its own thread, which assembles lines across
 * reads until Stop signals the eventfd. On the sending side, SendSimCommand writes one line
 * without blocking.
 */
#include "device/sim_control.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/log.h"
#include "device/sim_mouse.h"
#include "device/status_report.h"

namespace kz::device {
namespace {

// ApplySimCommand rounds a click count up to whole reports of this many clicks.
constexpr int kClicksPerFlag = 24;
constexpr int kMaxMovePerReport = 0xFFFF;

// Only digits, at most nine, reach strtoll, so no sign, blank or overflow gets through; then the
// range check rejects "0" and "10000001".
bool ParseCount(const std::string& word, long long& count) {
  if (word.empty() || word.size() > 9) return false;
  for (char c : word)
    if (c < '0' || c > '9') return false;
  count = std::strtoll(word.c_str(), nullptr, 10);
  return count >= 1 && count <= kSimMaxCount;
}

// Called after lstat, so a link at the path is named as a link and not as what it points to.
std::string WhatIsAt(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "is a symbolic link";
  if (S_ISDIR(st.st_mode)) return "is a folder";
  return "is not a FIFO";
}

}  // namespace

std::optional<SimCommand> ParseSimCommand(const std::string& line, std::string& problem) {
  std::istringstream in(line);
  std::vector<std::string> words;
  // Reading with >> splits at any run of blanks, and a blank line gives no words at all.
  for (std::string word; in >> word;) words.push_back(word);
  problem.clear();
  SimCommand command;
  const std::string verb = words.empty() ? std::string() : words[0];
  // A missing count keeps the default of 1. More than one word from `at` on, or a bad number, sets
  // the problem: "click left" counts 1, while "click left 3 4" fails.
  auto counted = [&](size_t at) {
    if (words.size() <= at) return true;
    if (words.size() > at + 1 || !ParseCount(words[at], command.count)) {
      problem = "the count must be a number from 1 to " + std::to_string(kSimMaxCount);
      return false;
    }
    return true;
  };
  // "click" with no button fails the size test and falls through to the general message.
  if (verb == "click" && words.size() >= 2) {
    command.verb = SimCommand::Verb::kClick;
    if (words[1] == "left") command.flags = StatusReport::kClickLeft;
    else if (words[1] == "right") command.flags = StatusReport::kClickRight;
    else if (words[1] == "middle") command.flags = StatusReport::kClickMiddle;
    else {
      problem = "click takes left, right or middle";
      return std::nullopt;
    }
    if (!counted(2)) return std::nullopt;
    return command;
  }
  if (verb == "scroll" && words.size() >= 2) {
    command.verb = SimCommand::Verb::kScroll;
    if (words[1] == "up") command.flags = StatusReport::kWheelUp;
    else if (words[1] == "down") command.flags = StatusReport::kWheelDown;
    else {
      problem = "scroll takes up or down";
      return std::nullopt;
    }
    if (!counted(2)) return std::nullopt;
    return command;
  }
  // "move" needs its count, so "move" alone is not a command.
  if (verb == "move" && words.size() == 2) {
    command.verb = SimCommand::Verb::kMove;
    if (!counted(1)) return std::nullopt;
    return command;
  }
  if ((verb == "unplug" || verb == "plug") && words.size() == 1) {
    command.verb = verb == "plug" ? SimCommand::Verb::kPlug : SimCommand::Verb::kUnplug;
    command.count = 1;
    return command;
  }
  problem = "not a command: expected click left|right|middle [N], scroll up|down [N], move COUNTS, unplug or plug";
  return std::nullopt;
}

void ApplySimCommand(SimulatedMouse& mouse, const SimCommand& command) {
  switch (command.verb) {
    case SimCommand::Verb::kClick:
      // The report count is ceil(count / 24): 24 clicks make 1 call, 25 make 2, and 50 make (50 +
      // 23) / 24 = 3.
      for (long long i = 0; i < (command.count + kClicksPerFlag - 1) / kClicksPerFlag; ++i) mouse.Click(command.flags);
      break;
    case SimCommand::Verb::kScroll:
      // One Click per wheel turn, carrying the up or down wheel flag.
      for (long long i = 0; i < command.count; ++i) mouse.Click(command.flags);
      break;
    case SimCommand::Verb::kMove:
      // 70000 counts go out as Move(65535) and then Move(4465).
      for (long long left = command.count; left > 0; left -= kMaxMovePerReport)
        mouse.Move(static_cast<int>(left < kMaxMovePerReport ? left : kMaxMovePerReport));
      break;
    case SimCommand::Verb::kUnplug:
      mouse.Unplug();
      break;
    case SimCommand::Verb::kPlug:
      mouse.Plug();
      break;
  }
}

SimControl::SimControl(std::shared_ptr<SimulatedMouse> mouse, std::string path)
    : mouse_(std::move(mouse)), path_(std::move(path)) {}

SimControl::~SimControl() { Stop(); }

bool SimControl::Start() {
  // When the thread is already running, this returns true without looking at the path again.
  if (thread_.joinable()) return true;
  struct stat st {};
  // lstat sees a link as a link. Only a missing path (ENOENT) leads to mkfifo with mode 0600; any
  // other lstat error, or a failed mkfifo, is reported with errno.
  if (::lstat(path_.c_str(), &st) != 0) {
    if (errno != ENOENT || ::mkfifo(path_.c_str(), 0600) != 0) {
      problem_ = "cannot make the control FIFO " + path_ + ": " + std::strerror(errno);
      return false;
    }
  } else if (!S_ISFIFO(st.st_mode)) {
    problem_ = "control path " + path_ + " " + WhatIsAt(st) + "; the simulated mouse takes no commands from it";
    return false;
  }
  // Read and write: the FIFO then never reports an end when a writer closes, and the open does
  // not wait for a writer.
  fifo_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  // fstat on the open descriptor checks the object actually opened, so something put at the path
  // after the lstat still has to be a FIFO of this effective user; O_NOFOLLOW already refuses a
  // link at open.
  if (fifo_ < 0 || ::fstat(fifo_, &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != ::geteuid()) {
    problem_ = "cannot open the control FIFO " + path_ + (fifo_ < 0 ? std::string(": ") + std::strerror(errno)
                                                                    : std::string(": not a FIFO of this user"));
    if (fifo_ >= 0) ::close(fifo_);
    fifo_ = -1;
    return false;
  }
  // If the eventfd fails, the FIFO is closed again and the object stays unstarted, so Start may be
  // tried again.
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ < 0) {
    problem_ = std::string("cannot start the control thread: ") + std::strerror(errno);
    ::close(fifo_);
    fifo_ = -1;
    return false;
  }
  // The thread is started only after both descriptors are valid, because Run reads them without
  // any lock.
  thread_ = std::thread(&SimControl::Run, this);
  return true;
}

void SimControl::Stop() {
  if (thread_.joinable()) {
    std::uint64_t one = 1;
    // Writing 1 makes the eventfd readable, so Run's poll returns and Run exits; joining before
    // the closes below keeps Run from polling closed descriptors.
    ssize_t ignored = ::write(wake_, &one, sizeof one);
    (void)ignored;
    thread_.join();
  }
  if (fifo_ >= 0) ::close(fifo_);
  if (wake_ >= 0) ::close(wake_);
  // Resetting both to -1 lets a second Stop, or the destructor after Stop, close nothing twice.
  fifo_ = wake_ = -1;
}

void SimControl::Run() {
  std::string line;
  bool overlong = false;
  char buffer[512];
  for (;;) {
    pollfd fds[2] = {{fifo_, POLLIN, 0}, {wake_, POLLIN, 0}};
    // The poll has no timeout. EINTR is retried, and any other error ends the thread with a log,
    // after which no more commands are read.
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      Log("simulated mouse control: poll failed: %s", std::strerror(errno));
      return;
    }
    // The wake descriptor is checked first, so a stop wins even when command data is waiting.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    ssize_t n = ::read(fifo_, buffer, sizeof buffer);
    // The FIFO is non-blocking, so a read that fails or gives nothing just returns to poll.
    if (n <= 0) continue;
    // `line` persists across reads, so a command split between two reads is joined before it is
    // parsed.
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] != '\n') {
        // A line without end is cut off rather than let grow without bound.
        if (line.size() < static_cast<size_t>(kSimMaxLine)) line += buffer[i];
        else overlong = true;
        continue;
      }
      std::string problem;
      // An overlong line is skipped whole rather than parsed in truncated form; a blank line fails
      // to parse but is not logged.
      if (overlong) Log("simulated mouse control: a line longer than %d bytes is skipped", kSimMaxLine);
      else if (auto command = ParseSimCommand(line, problem)) ApplySimCommand(*mouse_, *command);
      else if (!line.empty()) Log("simulated mouse control: %s", problem.c_str());
      line.clear();
      overlong = false;
    }
  }
}

// Returns nullptr both when control is not wanted (empty path or no mouse) and when Start fails;
// only the second case prints a warning and logs it.
std::unique_ptr<SimControl> SimControl::ForProgram(std::shared_ptr<SimulatedMouse> mouse, const std::string& path) {
  if (path.empty() || !mouse) return nullptr;
  auto control = std::make_unique<SimControl>(std::move(mouse), path);
  if (!control->Start()) {
    std::fprintf(stderr, "%s: warning: simulated mouse: %s\n", program_invocation_short_name,
                 control->Problem().c_str());
    Log("simulated mouse: %s", control->Problem().c_str());
    return nullptr;
  }
  return control;
}

bool SendSimCommand(const std::string& path, const std::string& line, std::string& problem) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    // A missing path usually means the program is not running with control, so the message says
    // how to start it.
    problem = "no control FIFO at " + path + " (start kzMouse --simulate with " + kSimControlVariable + "=" + path + ")";
    return false;
  }
  if (!S_ISFIFO(st.st_mode)) {
    problem = "control path " + path + " " + WhatIsAt(st);
    return false;
  }
  // A non-blocking write-only open fails with ENXIO when no process has the FIFO open for reading,
  // instead of waiting for a reader.
  int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    problem = errno == ENXIO ? "nobody reads the control FIFO " + path + " (is kzMouse --simulate running with " +
                                   kSimControlVariable + "=" + path + "?)"
                             : "cannot open the control FIFO " + path + ": " + std::strerror(errno);
    return false;
  }
  const std::string data = line + "\n";  // below PIPE_BUF: written whole or not at all
  ssize_t written = ::write(fd, data.data(), data.size());
  // errno is saved before close, which may change it.
  const int error = errno;
  ::close(fd);
  // A partial write counts as a failure, with "short write" given as the reason.
  if (written != static_cast<ssize_t>(data.size())) {
    problem = "cannot write to the control FIFO " + path + ": " +
              (written < 0 ? std::strerror(error) : std::string("short write"));
    return false;
  }
  return true;
}

}  // namespace kz::device

/*
 * Test helpers that undo their own effects when they leave scope: TempDir makes and removes a
 * folder, and ScopedEnv, ScopedXdg, ScopedUmask and FileModesApply put back the environment, umask
 * or thread capabilities they changed. ChildProcess starts a program directly with posix_spawn and
 * reaps it by polling waitpid, while RunTool runs a build program through a shell via popen and
 * collects its output. The remaining functions read and write whole files and find the build and
 * source folders from the environment.
 */
#include "support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace kztest {

// Only the exact value "1" turns this on; "true", "0" or an unset variable all leave skipping in
// force.
bool EveryPartRequired() {
  const char* value = std::getenv("KZ_TESTS_REQUIRE_ALL");
  return value && std::string(value) == "1";
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kztest-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so pattern becomes the real folder name; throwing here
  // means a constructed TempDir always has a path.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern + "/";
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    had_ = true;
    old_ = old;
  }
  if (value)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (had_)
    ::setenv(name_.c_str(), old_.c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

namespace {
std::string MakeSub(const TempDir& root, const char* name) {
  std::string dir = root.path() + name;
  ::mkdir(dir.c_str(), 0700);
  return dir;
}
}  // namespace

// root_ is declared before the four ScopedEnv members, so the folder exists before the variables
// point into it, and the variables are restored before the folder is removed.
ScopedXdg::ScopedXdg()
    : data_("XDG_DATA_HOME", MakeSub(root_, "data").c_str()),
      state_("XDG_STATE_HOME", MakeSub(root_, "state").c_str()),
      config_("XDG_CONFIG_HOME", MakeSub(root_, "config").c_str()),
      runtime_("XDG_RUNTIME_DIR", MakeSub(root_, "run").c_str()) {}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string WriteSessionBusConfig(const TempDir& dir) {
  const std::string config = dir / "bus.conf";
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig>\n  <type>session</type>\n  <listen>unix:dir="
                        << dir.path()
                        << "</listen>\n  <auth>EXTERNAL</auth>\n"
                           "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                           "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n";
  return config;
}

std::string BusAddressIn(const std::string& outputPath) {
  // The daemon's warnings, if any, share the file.
  std::istringstream lines(ReadAll(outputPath));
  // The eof test drops a last line with no line end yet: "unix:path=/x" alone gives "", while
  // "unix:path=/x\n" gives that line; lines not starting with "unix:" are skipped.
  for (std::string line; std::getline(lines, line) && !lines.eof();)
    if (line.rfind("unix:", 0) == 0) return line;
  return std::string();
}

std::vector<std::string> LogMessages(const std::string& path) {
  std::vector<std::string> messages;
  for (const std::string& line : ReadLines(path)) {
    size_t at = line.find("]INFO: ");
    // 7 is the length of "]INFO: "; lines without that marker are kept whole.
    messages.push_back(at == std::string::npos ? line : line.substr(at + 7));
  }
  return messages;
}

void WriteAll(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

namespace {
std::string DirFromEnv(const char* name) {
  const char* value = std::getenv(name);
  std::string dir = value && *value ? value : std::filesystem::current_path().string();
  if (dir.back() != '/') dir += '/';
  return dir;
}
}  // namespace

std::string BinaryDir() { return DirFromEnv("KZ_BINARY_DIR"); }
std::string SourceDir() { return DirFromEnv("KZ_SOURCE_DIR"); }

}  // namespace kztest

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace kztest {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                           const std::string& outputPath) {
  std::vector<std::string> envCopy;
  // Inherited entries are matched by their "NAME=" prefix: with env {"HOME=/t", "FOO="} the
  // inherited HOME and FOO are dropped and only HOME=/t is added back.
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    bool overridden = false;
    for (const auto& extra : env)
      if (entry.substr(0, entry.find('=') + 1) == extra.substr(0, extra.find('=') + 1)) overridden = true;
    if (!overridden) envCopy.push_back(entry);
  }
  for (const auto& extra : env)
    if (extra.back() != '=') envCopy.push_back(extra);  // "NAME=" removes NAME
  std::vector<char*> args, envp;
  std::vector<std::string> argvCopy = argv;
  for (auto& a : argvCopy) args.push_back(a.data());
  args.push_back(nullptr);
  for (auto& e : envCopy) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!outputPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Standard output is opened for appending first, and standard error is then made a copy of it;
    // the order matters.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  pid_t pid = -1;
  // args[0] is used as the path with no PATH search; when the spawn fails pid_ stays -1, so
  // started() is false and Wait returns -1.
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
  if (Running()) {
    ::kill(pid_, SIGKILL);
    Wait(5);
  }
}

int ChildProcess::Wait(double seconds) {
  if (pid_ <= 0) return -1;
  // A reaped child cannot be waited on again, so the first status found is cached and returned
  // from then on.
  if (status_ >= 0) return status_;
  // Polls every 10 ms, seconds*100+1 times, so Wait(0) is one non-blocking check and Wait(5) about
  // 501 checks.
  for (int i = 0; i <= static_cast<int>(seconds * 100); ++i) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      // A child ended by a signal reports 128 plus its number, as a shell does: SIGKILL (9) gives
      // 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    if (r < 0) return -1;
    ::usleep(10000);
  }
  return -1;
}

bool ChildProcess::Running() { return pid_ > 0 && Wait(0) < 0; }

void ChildProcess::Signal(int signal) {
  if (Running()) ::kill(pid_, signal);
}

}  // namespace kztest

#include <sys/wait.h>

namespace kztest {
namespace {

std::string ShellQuoted(const std::string& arg) {
  std::string quoted = "'";
  // Each single quote becomes '\'' (close, escaped quote, reopen), so it's turns into 'it'\''s'
  // and the shell passes the argument unchanged.
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

ToolRun RunTool(const std::string& program, const std::vector<std::string>& args, const std::string& errPath,
                const std::string& inputPath) {
  std::string command = ShellQuoted(BinaryDir() + program);
  for (const std::string& arg : args) command += " " + ShellQuoted(arg);
  if (!inputPath.empty()) command += " <" + ShellQuoted(inputPath);
  command += errPath.empty() ? std::string(" 2>&1") : " 2>" + ShellQuoted(errPath);
  ToolRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  int status = ::pclose(pipe);
  // The status from pclose is the shell's; one ended by a signal yields -1.
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace kztest

#include <sys/stat.h>

namespace kztest {

unsigned ModeOf(const std::string& path) {
  struct stat st{};
  // lstat reports a link itself; the mask keeps permission, setuid, setgid and sticky bits and
  // drops the file type.
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

ScopedUmask::ScopedUmask(unsigned mask) : old_(::umask(static_cast<mode_t>(mask))) {}
ScopedUmask::~ScopedUmask() { ::umask(static_cast<mode_t>(old_)); }

}  // namespace kztest

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kztest {
namespace {

// The raw calls act on the calling thread alone, which is what the scope promises.
bool ThreadCapabilities(__user_cap_data_struct (&data)[2], bool set) {
  // Version 3 of the interface uses two data structs; pid 0 in the header means the calling
  // thread.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

constexpr unsigned kModeOverrides =
    1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH | 1u << CAP_FOWNER;

}  // namespace

FileModesApply::FileModesApply() {
  __user_cap_data_struct data[2]{};
  // Nothing changes unless the process is root and one of the three is effective, so changed_
  // stays false for others.
  if (::geteuid() != 0 || !ThreadCapabilities(data, false) || !(data[0].effective & kModeOverrides)) return;
  // Only the effective set is cleared; permitted still holds them, which lets the destructor raise
  // them again.
  data[0].effective &= ~kModeOverrides;
  changed_ = ThreadCapabilities(data, true);
}

FileModesApply::~FileModesApply() {
  __user_cap_data_struct data[2]{};
  if (!changed_ || !ThreadCapabilities(data, false)) return;
  data[0].effective |= data[0].permitted & kModeOverrides;
  ThreadCapabilities(data, true);
}

}  // namespace kztest

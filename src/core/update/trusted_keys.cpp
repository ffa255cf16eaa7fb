#include "update/trusted_keys.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/log.h"

namespace kz::update {
namespace {

// Made by CMake from the KZ_UPDATE_KEYS folder: kCompiledUpdateKeys, the PEM texts followed by
// nullptr (only nullptr when no folder was given).
#include "compiled_update_keys.inc"

bool RootOnly(const struct stat& st) { return st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0; }

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Reads dir/*.pem in name order. With `rootOnly` the folder and each file must be owned by root
// and not writable by group or others; files are opened without following links and checked on
// the open descriptor, so what was checked is what is read.
void ReadKeyFolder(const std::string& dir, bool rootOnly, std::vector<std::string>& keys) {
  int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  struct stat st{};
  if (::fstat(dirFd, &st) != 0 || (rootOnly && !RootOnly(st))) {
    Log("update keys in %s ignored: the folder is not owned by root or is writable by others", dir.c_str());
    ::close(dirFd);
    return;
  }
  DIR* listing = ::fdopendir(dirFd);
  if (!listing) {
    ::close(dirFd);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing))
    if (EndsWith(entry->d_name, ".pem")) names.emplace_back(entry->d_name);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    int fd = ::openat(::dirfd(listing), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat file{};
    if (fd < 0 || ::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode) || (rootOnly && !RootOnly(file)) ||
        file.st_size > 64 * 1024) {
      Log("update key %s/%s ignored: not a root-owned regular file writable by root only", dir.c_str(), name.c_str());
      if (fd >= 0) ::close(fd);
      continue;
    }
    std::string pem(static_cast<size_t>(file.st_size), '\0');
    ssize_t got = ::read(fd, pem.data(), pem.size());
    ::close(fd);
    if (got == static_cast<ssize_t>(pem.size())) keys.push_back(std::move(pem));
  }
  ::closedir(listing);
}

bool IsUnder(const std::string& path, std::string prefix) {
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  if (prefix.empty()) return false;
  if (prefix == "/") return true;
  return path == prefix || path.rfind(prefix + "/", 0) == 0;
}

}  // namespace

bool InstalledUnderRootPrefix(const std::string& programDir) {
  for (const char* prefix : {KZ_INSTALL_PREFIX, "/usr", "/opt"}) {
    struct stat st{};
    if (IsUnder(programDir, prefix) && ::stat(prefix, &st) == 0 && st.st_uid == 0) return true;
  }
  return false;
}

std::vector<std::string> TrustedUpdateKeys(const KeySources& sources) {
  std::vector<std::string> keys;
  for (const char* const* key = kCompiledUpdateKeys; *key; ++key) keys.emplace_back(*key);
  if (!sources.systemDir.empty()) ReadKeyFolder(sources.systemDir, true, keys);
  if (!sources.userDir.empty()) {
    if (sources.programDir.empty() || InstalledUnderRootPrefix(sources.programDir))
      Log("KZMOUSE_UPDATE_KEYS=%s ignored: the program is installed under a root-owned prefix",
          sources.userDir.c_str());
    else
      ReadKeyFolder(sources.userDir, false, keys);
  }
  return keys;
}

}  // namespace kz::update

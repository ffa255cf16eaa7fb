/*
 * Copies an extracted update folder into the program folder and then deletes it. CopyTree walks
 * the source with lstat, so links and special files are passed over, and it copies each regular
 * file through CopyOneFile, tallying copied and failed counts in one InstallResult that also feeds
 * the progress callback. InstallUpdate removes the source only when that tally shows no failure.
 * CountUpdateFiles counts the same regular files, giving the total a progress display can compare
 * against.
 */
#include "update/install.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/log.h"
#include "update/unzipper.h"

namespace kz::update {
namespace {

std::string Join(const std::string& dir, const std::string& name) {
  return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool CopyOneFile(const std::string& from, const std::string& to, mode_t mode) {
  // O_NOFOLLOW makes a source that became a symbolic link fail to open rather than copy its
  // target.
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) return false;
  const std::string dir = to.substr(0, to.rfind('/'));
  // The temporary file sits in the target's own folder, so the final rename stays within one file
  // system and replaces the target in one step.
  std::string temporary = Join(dir, ".kz-update-XXXXXX");
  int out = ::mkstemp(temporary.data());
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  char block[65536];
  for (;;) {
    ssize_t got = ::read(in, block, sizeof block);
    // An interrupted read or write is retried; any other error, or a write of zero bytes, ends the
    // copy as failed.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    for (ssize_t at = 0; ok && at < got;) {
      ssize_t wrote = ::write(out, block + at, static_cast<size_t>(got - at));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) ok = false;
      else at += wrote;
    }
    if (!ok) break;
  }
  ::close(in);
  // Set-id, sticky and group/other write bits are dropped and owner read/write is added; e.g.
  // 04775 becomes 0755 and 0444 becomes 0644. The data is flushed to disk before the rename.
  ok = ok && ::fchmod(out, (mode & 0755) | 0600) == 0 && ::fsync(out) == 0;
  // The close runs even after an earlier failure, and a failing close also fails the copy.
  ok = ::close(out) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), to.c_str()) == 0;
  if (!ok) {
    Log("update: %s could not be copied to %s", from.c_str(), to.c_str());
    ::unlink(temporary.c_str());
  }
  return ok;
}

// Calls `visit` with the name of each entry of `dir` but "." and ".."; false when the
// folder cannot be read.
template <typename Visit>
bool ForEachEntry(const std::string& dir, Visit visit) {
  DIR* listing = ::opendir(dir.c_str());
  if (!listing) return false;
  while (dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    visit(name);
  }
  ::closedir(listing);
  return true;
}

int CountFiles(const std::string& source) {
  int count = 0;
  ForEachEntry(source, [&](const std::string& name) {
    const std::string from = Join(source, name);
    struct stat st{};
    if (::lstat(from.c_str(), &st) != 0) return;
    // Recurses without following links, counting only regular files, the same set CopyTree copies.
    if (S_ISDIR(st.st_mode)) count += CountFiles(from);
    else if (S_ISREG(st.st_mode)) ++count;
  });
  return count;
}

void CopyTree(const std::string& source, const std::string& target, InstallResult& result,
              const CopyProgress& progress) {
  // A folder that cannot be made counts as one failure, and nothing below it is tried or counted.
  if (!CreateFolder(target)) {
    Log("update: the folder %s cannot be made", target.c_str());
    ++result.failed;
    return;
  }
  const bool listed = ForEachEntry(source, [&](const std::string& name) {
    const std::string from = Join(source, name), to = Join(target, name);
    struct stat st{};
    if (::lstat(from.c_str(), &st) != 0) {
      ++result.failed;
      return;
    }
    if (S_ISDIR(st.st_mode)) {
      CopyTree(from, to, result, progress);
    } else if (S_ISREG(st.st_mode)) {
      if (CopyOneFile(from, to, st.st_mode)) ++result.copied;
      else ++result.failed;
      // Progress is told after each regular file; skipped entries and folders do not advance it.
      if (progress) progress(result.copied + result.failed);
    }
  });
  // An unreadable source folder adds one failure on top of whatever was counted.
  if (!listed) ++result.failed;
}

}  // namespace

int CountUpdateFiles(const std::string& source) { return source.empty() ? 0 : CountFiles(source); }

InstallResult CopyUpdateFolder(const std::string& source, const std::string& target, const CopyProgress& progress) {
  InstallResult result;
  struct stat st{};
  if (source.empty() || ::lstat(source.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return result;
  CopyTree(source, target, result, progress);
  return result;
}

bool DeleteFolder(const std::string& path) {
  struct stat st{};
  // Nothing at the path counts as already deleted.
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return ::unlink(path.c_str()) == 0;
  // Failures on children are not checked here; rmdir then fails if anything was left behind.
  ForEachEntry(path, [&](const std::string& name) { DeleteFolder(Join(path, name)); });
  return ::rmdir(path.c_str()) == 0;
}

bool InstallUpdate(const std::string& source, const std::string& target, const CopyProgress& progress) {
  InstallResult result = CopyUpdateFolder(source, target, progress);
  Log("update: %d files copied into %s, %d failed", result.copied, target.c_str(), result.failed);
  if (result.failed > 0) return false;
  // Runs only when nothing failed, so a partial copy keeps its source for a later try.
  DeleteFolder(source);
  return true;
}

}  // namespace kz::update

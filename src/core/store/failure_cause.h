#pragma once
// Why the store refused a write, in terms the user can act on: the file is read-only, another program holds the lock, or else SQLite's own words. The window names it when
// a save fails, and says it once for as long as the same cause lasts.
#include <string>

namespace kz::store {

class Database;

struct FailureCause {
  enum class Kind { kNone, kReadOnlyFile, kLocked, kOther };
  Kind kind = Kind::kNone;
  // The database file for kReadOnlyFile, SQLite's message for kOther, else empty.
  std::string detail;

  bool operator==(const FailureCause&) const = default;
  // The text for the user, with "%1" where `detail` goes; "" for kNone, and the plain "保存失败！"
  // for a failure nobody gave words to.
  const char* Text() const;
  // Text() with `detail` in its place.
  std::string Message() const;
  // `text` (Text() as shown in the user's language) with `detail` in the place of its "%1".
  std::string WithDetail(std::string text) const;
};

// The cause of the database's last failure.
FailureCause CauseOf(const Database& db);

}  // namespace kz::store

#include "store/failure_cause.h"

#include <sqlite3.h>

#include "store/database.h"

namespace kz::store {

const char* FailureCause::Text() const {
  switch (kind) {
    case Kind::kNone: return "";
    case Kind::kReadOnlyFile: return "保存失败：数据库文件只读：%1";
    case Kind::kLocked: return "保存失败：数据库被其他程序锁定";
    case Kind::kOther: break;
  }
  return detail.empty() ? "保存失败！" : "保存失败：%1";
}

std::string FailureCause::Message() const { return WithDetail(Text()); }

std::string FailureCause::WithDetail(std::string text) const {
  if (const size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, detail);
  return text;
}

FailureCause CauseOf(const Database& db) {
  if (db.LastFailureBusy()) return {FailureCause::Kind::kLocked, {}};
  const int code = db.LastFailureCode();
  // A file moved away under the open connection, or a folder that refuses the journal, is not
  // something the file's mode mends: SQLite's words say more.
  if (code == SQLITE_READONLY || code == SQLITE_READONLY_RECOVERY || code == SQLITE_READONLY_CANTLOCK ||
      code == SQLITE_READONLY_CANTINIT)
    return {FailureCause::Kind::kReadOnlyFile, db.Path()};
  return {FailureCause::Kind::kOther, db.GetLastErrorString()};
}

}  // namespace kz::store

#pragma once
// The current user and the profile rows: which user and profile the program starts on, the
// user's kz_user row, and the main2 row of (user, profile) every settings page reads and writes.
// Every statement on kz_user stands in this file, and names its columns: the table has grown by
// added columns over the versions, so a column's position is no name for it.
#include <optional>
#include <string>

#include "base/constants.h"
#include "store/database.h"

namespace kz::store {

inline constexpr int kProfileCount = 5;
// Password text of the local user's row made at start-up; the local user never logs in.
inline constexpr const char* kPlaceholderPassword = "*";

// Who the program starts as.
struct CurrentUser {
  std::string userName = kz::kLocalUserName;
  std::string firmwareVersion = kz::kDefaultFirmwareVersion;
  int activeProfile = 1;
  long long syncLast = 0;  // the row's sync_last; 0 for a new row
};

// Reads kz_global (firmware version, schema version, last user), migrates a "1.0" schema, then
// loads or adds the current user's kz_user row and takes its active profile (outside 1..5 gives
// 1). False when there is no global row ("no kz_global row") or a query fails, with the reason in
// the database's last error; `user` then holds what was read so far.
bool LoadCurrentUser(Database& db, const std::string& password, CurrentUser& user);

// Opens the main2 row of `profile` for `user` ("select * from main2 where profile_id=? and
// user_name=?"). True when the query ran; the row count tells whether the row exists.
bool OpenProfileRow(Recordset& rs, int profile, const std::string& user);

// Opens the row of (profile, user) for writing: edits the existing row, or adds one with
// user_name and profile_id set. False when neither is possible.
bool EditOrAddProfileRow(Recordset& rs, int profile, const std::string& user);

inline constexpr const char* kUserTable = "kz_user";
// The columns of kz_user that are the user's data (what a sync document carries) start here;
// before it stand ID, user_name and user_pwd.
inline constexpr int kFirstUserDataColumn = 3;

// One user's kz_user row, read whole; its columns are read and changed by name.
class UserRow {
 public:
  explicit UserRow(Database& db) : rs_(db) {}

  // Reads the row of `user`. False when the query failed (the reason is the database's last
  // error); Found() tells whether the user has a row.
  bool Load(const std::string& user);
  bool Found() const { return rs_.IsOpen() && rs_.GetRecordCount() > 0; }

  // A column of the row; 0 or empty when the row or the column is missing or NULL.
  long long Integer(const std::string& column) const;
  std::string Text(const std::string& column) const;
  // The row as read, for whoever walks all of its columns (the sync document).
  const Recordset& Columns() const { return rs_; }

  // Changes to the found row: Edit, then Set for each column, then Update. False when the row
  // is missing or cannot be written.
  bool Edit();
  // A new row instead, after a Load that found none; Set its user_name.
  bool AddNew();
  bool Set(const std::string& column, const Value& value);
  bool Update();

 private:
  Recordset rs_;
};

// Single statements on one user's row. False when the statement fails; a missing row is no failure.
bool StoreSyncVersion(Database& db, const std::string& userName, long long version);
bool StorePassword(Database& db, const std::string& userName, const std::string& password);
bool AddOnlineMinute(Database& db, const std::string& userName);
bool DeleteUserRow(Database& db, const std::string& userName);

// Values of one user's row; the empty text, 0 or nothing when the row cannot be read.
std::string StoredPassword(Database& db, const std::string& userName);
long long StoredSyncVersion(Database& db, const std::string& userName);
// profile_active as it is stored (not checked against 1..5).
std::optional<int> StoredActiveProfile(Database& db, const std::string& userName);

// Written at exit: kz_global.last_user, and profile_active of every kz_user row (every row on
// purpose: the next user to log in starts on the same profile).
bool RememberAtExit(Database& db, const std::string& userName, int activeProfile);

}  // namespace kz::store

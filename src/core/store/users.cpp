/*
 * Reads and writes the current user's kz_user row and the main2 rows of (user, profile).
 * LoadCurrentUser is the start-up path: it reads kz_global, migrates a "1.0" schema, then loads or
 * creates the user's row through UserRow. UserRow wraps one Recordset that Load opens; changes
 * must follow as Edit or AddNew, then Set for each column, then Update. The free functions run
 * single parameterised statements keyed on user_name, and RememberAtExit writes what the next
 * LoadCurrentUser reads back.
 */
#include "store/users.h"

#include "store/schema.h"

namespace kz::store {

bool LoadCurrentUser(Database& db, const std::string& password, CurrentUser& app) {
  std::string schemaVersion;
  {
    Recordset global(db);
    if (!global.Open("kz_global")) return false;
    if (global.GetRecordCount() == 0) {
      db.SetLastError("no kz_global row");
      return false;
    }
    global.GetFieldValue(2, app.firmwareVersion);
    global.GetFieldValue(3, schemaVersion);
    std::string lastUser;
    global.GetFieldValue(4, lastUser);
    app.userName = lastUser.empty() ? std::string(kLocalUserName) : lastUser;
  }
  // Migrate's result is not checked; a failed migration leaves "1.0" in kz_global, so the next
  // load runs it again.
  if (schemaVersion == "1.0") Migrate(db);

  UserRow user(db);
  if (!user.Load(app.userName)) return false;
  if (user.Found()) {
    app.activeProfile = static_cast<int>(user.Integer("profile_active"));
    app.syncLast = user.Integer("sync_last");
  } else {
    // No row for this user: a new one is added with zeroed counters and profile 1, and the
    // password given by the caller.
    if (!user.AddNew()) return false;
    user.Set("user_name", app.userName);
    user.Set("user_pwd", password);
    for (const char* counter : {"mouse_left", "mouse_right", "mouse_middle", "wheel_up", "wheel_down", "move_distance"})
      user.Set(counter, 0LL);
    user.Set("profile_active", 1LL);
    // The table's default is 1; a new row has never been synchronised.
    user.Set("sync_last", 0LL);
    if (!user.Update()) return false;
    app.activeProfile = 1;
  }
  // Covers stored and new rows alike, e.g. a stored profile_active of 0 or 7 becomes 1.
  if (app.activeProfile < 1 || app.activeProfile > kProfileCount) app.activeProfile = 1;
  return true;
}

bool UserRow::Load(const std::string& user) {
  // The query only runs here; Found() then tells an empty result (no such user) from a row.
  return rs_.Open("select * from kz_user where user_name=?", {user});
}

long long UserRow::Integer(const std::string& column) const {
  long long value = 0;
  // Without a found row nothing is read, so the 0 set above is returned.
  if (Found()) rs_.GetFieldValue(column, value);
  return value;
}

std::string UserRow::Text(const std::string& column) const {
  std::string value;
  if (Found()) rs_.GetFieldValue(column, value);
  return value;
}

bool UserRow::Edit() {
  if (!Found()) return false;
  // Edit works on the current record, so the cursor is put back on the row first.
  rs_.MoveFirst();
  return rs_.Edit();
}

// Needs a recordset opened by Load; without one there is nothing to add to.
bool UserRow::AddNew() { return rs_.IsOpen() && rs_.AddNew(); }

bool UserRow::Set(const std::string& column, const Value& value) { return rs_.SetFieldValue(column, value); }

bool UserRow::Update() { return rs_.Update(); }

bool StoreSyncVersion(Database& db, const std::string& userName, long long version) {
  return db.Execute("update kz_user set sync_last=? where user_name=?", {version, userName});
}

bool StorePassword(Database& db, const std::string& userName, const std::string& password) {
  return db.Execute("update kz_user set user_pwd=? where user_name=?", {password, userName});
}

bool AddOnlineMinute(Database& db, const std::string& userName) {
  return db.Execute("update kz_user set online_time_min=online_time_min+1 where user_name=?", {userName});
}

bool DeleteUserRow(Database& db, const std::string& userName) {
  return db.Execute("delete from kz_user where user_name=?", {userName});
}

// A failed query and a missing row both give the empty text, since Text returns empty when nothing
// was found.
std::string StoredPassword(Database& db, const std::string& userName) {
  UserRow row(db);
  return row.Load(userName) ? row.Text("user_pwd") : std::string();
}

long long StoredSyncVersion(Database& db, const std::string& userName) {
  UserRow row(db);
  return row.Load(userName) ? row.Integer("sync_last") : 0;
}

// Unlike the two readers above, a missing row gives nothing rather than a value, so a caller can
// tell it from a stored 0.
std::optional<int> StoredActiveProfile(Database& db, const std::string& userName) {
  UserRow row(db);
  if (!row.Load(userName) || !row.Found()) return std::nullopt;
  return static_cast<int>(row.Integer("profile_active"));
}

bool OpenProfileRow(Recordset& rs, int profile, const std::string& user) {
  return rs.Open("select * from main2 where profile_id=? and user_name=?", {static_cast<long long>(profile), user});
}

bool EditOrAddProfileRow(Recordset& rs, int profile, const std::string& user) {
  if (!OpenProfileRow(rs, profile, user)) return false;
  if (rs.GetRecordCount() > 0) {
    rs.MoveFirst();
    return rs.Edit();
  }
  if (!rs.AddNew()) return false;
  // Fields 1 and 2 of main2 are set by position to user_name and profile_id.
  rs.SetFieldValue(1, user);
  rs.SetFieldValue(2, static_cast<long long>(profile));
  return true;
}

bool RememberAtExit(Database& db, const std::string& userName, int activeProfile) {
  // The second statement runs even when the first fails; the result is false if either failed.
  // Neither has a where clause.
  bool ok = db.Execute("update kz_global set last_user=?", {userName});
  return db.Execute("update kz_user set profile_active=?", {static_cast<long long>(activeProfile)}) && ok;
}

}  // namespace kz::store

/*
 * JsonWrite turns a JSON object into one insert, matching its members to the table's columns by
 * name and caching the column list of the last table. JsonWriteUser deletes the user's row and
 * inserts the document's instead, putting back the password read beforehand. JsonWriteRows deletes
 * all of the user's rows in its table and inserts one row per list element. Every failure stores a
 * text through Fail and returns false.
 */
#include "cloud/json_write.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "cloud/json_text.h"
#include "cloud/text_codec.h"
#include "store/users.h"

namespace kz::cloud {
namespace {

// What a member reads as when the document lacks it: the marks that keep a column's default.
constexpr const char* kMissingInteger = "-9999";
// This is the number kMissingInteger reads as, so an absent integer member, and any member that
// reads as -9999, is left out of the insert and the column keeps its default.
constexpr long long kKeepDefault = -9999;
constexpr const char* kMissingText = "null";

// ASCII comparison that ignores case, so "id" and "ID" match; the lengths must be equal.
bool SameName(const std::string& a, const char* b) {
  const std::string other = b;
  return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// A double quote inside the name is doubled, e.g. a"b becomes "a""b".
std::string Quoted(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

bool JsonWrite::Fail(std::string problem) {
  problem_ = std::move(problem);
  return false;
}

const std::vector<store::FieldInfo>* JsonWrite::Columns(const std::string& table) {
  // The cache is used only for the same table and a non-empty list; a table with no columns is
  // read again on every call.
  if (columnsOf_ == table && !columns_.empty()) return &columns_;
  // Only the column list is wanted, not the rows.
  store::Recordset rs(db_);
  // "where 0" yields no rows, only the column descriptions.
  if (!rs.Open("select * from " + table + " where 0")) return nullptr;
  columns_.clear();
  for (int i = 0; i < rs.GetFieldCount(); ++i) {
    store::FieldInfo info;
    rs.GetFieldInfo(i, info);
    columns_.push_back(info);
  }
  columnsOf_ = table;
  return &columns_;
}

bool JsonWrite::InsertRow(const Json::Value& value, const std::string& table, const std::string& userName,
                          int firstColumn) {
  // The label counts the rows inserted so far by this object, starting at 1: after two inserts it
  // reads "<key> row 3".
  const std::string row = std::string(TableKey()) + " row " + std::to_string(rowsInserted_ + 1);
  if (!value.isObject()) return Fail(row + " is not an object");
  const std::vector<store::FieldInfo>* columns = Columns(table);
  if (!columns) return Fail("cannot open " + table + ": " + db_.GetLastErrorString());
  std::string names = Quoted("user_name");
  std::string marks = "?";
  std::vector<store::Value> params{userName};
  // A negative firstColumn counts as 0; the columns before it are never filled from the document.
  for (size_t position = static_cast<size_t>(std::max(firstColumn, 0)); position < columns->size(); ++position) {
    const store::FieldInfo& column = (*columns)[position];
    // The key and the owner are the local database's, whatever the document says.
    if (SameName(column.name, "ID") || SameName(column.name, "user_name")) continue;
    const bool integer = column.type == store::kTypeInteger;
    std::string text;
    if (const Json::Value* member = Member(value, column.name)) {
      if (!ReadText(*member, text)) return Fail(row + ": \"" + column.name + "\" is neither a text nor a number");
    } else {
      text = integer ? kMissingInteger : kMissingText;
    }
    store::Value cell;
    if (integer) {
      const long long number = LeadingInteger(text);
      if (number == kKeepDefault) continue;
      // The columns hold 4-byte integers.
      cell = std::clamp<long long>(number, INT_MIN, INT_MAX);
    } else {
      // An absent text member, and any member whose text is "null", is left out so the column
      // keeps its default.
      if (text == kMissingText) continue;
      cell = std::move(text);
    }
    names += "," + Quoted(column.name);
    marks += ",?";
    params.push_back(std::move(cell));
  }
  // user_name is always the first column, and params stay in step with the marks.
  if (!db_.Execute("insert into " + Quoted(table) + " (" + names + ") values (" + marks + ")", params))
    return Fail(row + " cannot be stored: " + db_.GetLastErrorString());
  ++rowsInserted_;
  return true;
}

bool JsonWriteUser::Apply(const Json::Value& value, const std::string& userName) {
  std::string savedPassword;
  {
    // The block ends the row object before its row is deleted.
    store::UserRow row(db_);
    if (!row.Load(userName)) return Fail("cannot read the user's row: " + db_.GetLastErrorString());
    savedPassword = row.Text("user_pwd");
  }
  if (!store::DeleteUserRow(db_, userName)) return Fail("cannot delete the user's row: " + db_.GetLastErrorString());
  if (!InsertRow(value, store::kUserTable, userName, store::kFirstUserDataColumn)) return false;
  // The password read before the delete replaces whatever the document put in the row.
  if (!store::StorePassword(db_, userName, savedPassword))
    return Fail("cannot keep the user's password: " + db_.GetLastErrorString());
  return true;
}

bool JsonWriteRows::Apply(const Json::Value& value, const std::string& userName) {
  // A null value is accepted: iterating it yields no elements, so the user's rows are only
  // deleted.
  if (!value.isNull() && !value.isArray()) return Fail(std::string("\"") + key_ + "\" is neither a list nor null");
  if (!db_.Execute(std::string("delete from ") + table_ + " where user_name=?", {userName}))
    return Fail(std::string("cannot delete the rows of ") + table_ + ": " + db_.GetLastErrorString());
  // Each element skips the table's first two columns.
  for (const Json::Value& element : value)
    if (!InsertRow(element, table_, userName, 2)) return false;
  return true;
}

}  // namespace kz::cloud

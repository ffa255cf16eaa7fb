/*
 * Turns a user's rows into one JSON sync document and back. BuildSyncDocument reads kz_user and
 * the four many-row tables inside one read transaction, one object per row keyed by column name,
 * with every value as text. WriteSyncDocument and BuildSyncDocumentText give the styled text that
 * is uploaded. ParseSyncDocument checks only that the text is a JSON object. ApplySyncDocumentTo
 * runs one JsonWrite per table, kz_user first, inside a single Transaction, so a failure at any
 * table leaves every row as it was.
 */
#include "cloud/sync_document.h"

#include <memory>

#include <json/writer.h>

#include "cloud/json_text.h"
#include "cloud/json_write.h"
#include "store/users.h"

namespace kz::cloud {
namespace {

// Pairs a document member with the query that reads the user's rows; the first three read a table
// named with a trailing 2, kz_honor reads its own name.
struct RowTable {
  const char* key;
  const char* query;
};
constexpr RowTable kRowTables[] = {
    {"main", "select * from main2 where user_name=?"},
    {"macro_set", "select * from macro_set2 where user_name=?"},
    {"macro_set_detail", "select * from macro_set_detail2 where user_name=?"},
    {"kz_honor", "select * from kz_honor where user_name=?"},
};

// A NULL column travels as the mark that keeps a column's default ("-9999" for an integer, "null"
// for a text), so a column never stored stays unstored where the document is applied. Read as
// its text (0 or empty), it would come back as a stored 0 or "", which the pages take for a
// chosen value instead of their factory one.
Json::Value RowObject(const store::Recordset& rs, int firstColumn) {
  Json::Value row(Json::objectValue);
  std::string text;
  store::FieldInfo info;
  // Columns before firstColumn are left out: the many-row tables start at 2, kz_user at
  // store::kFirstUserDataColumn.
  for (int position = firstColumn; position < rs.GetFieldCount(); ++position) {
    rs.GetFieldInfo(position, info);
    // A NULL is told apart by the variant holding monostate, before any conversion to text.
    if (std::holds_alternative<std::monostate>(rs.GetValue(position)))
      text = info.type == store::kTypeInteger ? "-9999" : "null";
    else
      rs.GetFieldValue(position, text);
    row[info.name] = text;
  }
  return row;
}

// Always returns false, so a caller can set the reason and fail in one return.
bool SetProblem(std::string* problem, std::string text) {
  if (problem) *problem = std::move(text);
  return false;
}

}  // namespace

bool BuildSyncDocument(store::Database& db, const std::string& userName, Json::Value& document,
                       std::string* problem) {
  // One read transaction, so the tables are of one moment even while another program writes.
  const bool snapshot = db.BeginTransaction();
  // The guard rolls the read transaction back on every return, the early failures included.
  // Nothing was written, so the rollback only ends the snapshot. When BeginTransaction fails, the
  // reads still run, only without one moment for all tables.
  struct EndRead {
    store::Database& db;
    bool active;
    ~EndRead() {
      if (active) db.RollbackTransaction();
    }
  } endRead{db, snapshot};

  Json::Value built(Json::objectValue);
  {
    store::UserRow row(db);
    if (!row.Load(userName)) return SetProblem(problem, "cannot read kz_user: " + db.GetLastErrorString());
    // A user with no kz_user row gives a document with no kz_user member, and ApplySyncDocumentTo
    // refuses such a document.
    if (row.Found()) built[kDocumentUser] = RowObject(row.Columns(), store::kFirstUserDataColumn);
  }
  for (const RowTable& table : kRowTables) {
    store::Recordset rs(db);
    if (!rs.Open(table.query, {userName}))
      return SetProblem(problem, std::string("cannot read the rows of ") + table.key + ": " + db.GetLastErrorString());
    Json::Value rows;  // null until the first row
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) rows.append(RowObject(rs, 2));
    // A table with no rows for the user becomes a null member, which the matching writer applies
    // as deleting the user's rows and inserting none.
    built[table.key] = std::move(rows);
  }
  // Only a fully built document replaces the caller's; a failure part-way leaves `document` as it
  // was.
  document = std::move(built);
  return true;
}

std::string WriteSyncDocument(const Json::Value& document) {
  Json::StyledWriter writer;
  return writer.write(document);
}

bool BuildSyncDocumentText(store::Database& db, const std::string& userName, std::string& text,
                           std::string* problem) {
  Json::Value document;
  if (!BuildSyncDocument(db, userName, document, problem)) return false;
  text = WriteSyncDocument(document);
  return true;
}

bool ParseSyncDocument(const std::string& text, Json::Value& document, std::string* problem) {
  Json::Value root;
  std::string why;
  if (!ParseJson(text, root, &why)) return SetProblem(problem, "not a JSON document: " + why);
  // A JSON array or scalar parses but is refused here.
  if (!root.isObject()) return SetProblem(problem, "not a sync document: the JSON text is no object");
  document = std::move(root);
  return true;
}

std::string DocumentUserName(const Json::Value& document) {
  const Json::Value* user = Member(document, kDocumentUser);
  const Json::Value* name = user ? Member(*user, kDocumentUserName) : nullptr;
  std::string text;
  // A missing kz_user, a missing user_name, or a value ReadText cannot read as text all give an
  // empty name, which callers treat as no user.
  if (!name || !ReadText(*name, text)) return std::string();
  return text;
}

bool ApplySyncDocument(store::Database& db, const Json::Value& document, std::string* problem) {
  const std::string userName = DocumentUserName(document);
  if (userName.empty()) return SetProblem(problem, "the document names no user (kz_user.user_name)");
  return ApplySyncDocumentTo(db, document, userName, problem);
}

bool ApplySyncDocumentTo(store::Database& db, const Json::Value& document, const std::string& userName,
                         std::string* problem) {
  if (userName.empty()) return SetProblem(problem, "no user to apply the document to");
  const Json::Value* user = Member(document, kDocumentUser);
  if (!user || !user->isObject()) return SetProblem(problem, "the document has no kz_user object");

  store::Transaction transaction(db);
  if (!transaction.Active())
    return SetProblem(problem, "cannot start a transaction: " + db.GetLastErrorString());
  // kz_user is written first, then main, macro_set, macro_set_detail and kz_honor; each writer
  // replaces the user's rows of one table.
  std::unique_ptr<JsonWrite> writers[] = {
      std::make_unique<JsonWriteUser>(db),          std::make_unique<JsonWriteMain>(db),
      std::make_unique<JsonWriteMacroSet>(db),      std::make_unique<JsonWriteMacroSetDetail>(db),
      std::make_unique<JsonWriteHonor>(db),
  };
  // A member missing from the document is passed as null, like an explicit null; for a many-row
  // table that deletes the user's rows and inserts none.
  static const Json::Value kNull;
  for (const auto& writer : writers) {
    const Json::Value* value = Member(document, writer->TableKey());
    // Nothing is kept of a document that failed part-way: the transaction's end rolls back.
    if (!writer->Apply(value ? *value : kNull, userName)) return SetProblem(problem, writer->Problem());
  }
  if (!transaction.Commit()) return SetProblem(problem, "cannot commit: " + db.GetLastErrorString());
  return true;
}

}  // namespace kz::cloud

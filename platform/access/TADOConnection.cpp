#include "platform/access/TADOConnection.h"

#include <sqlite3.h>

#include <algorithm>

#include "platform/access/AccessFile.h"
#include "platform/access/ConnectionString.h"
#include "platform/access/JetCommand.h"
#include "platform/access/JetIdentity.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TParams.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"

namespace platform::access {

TADOConnection::TADOConnection(TComponent* owner) : TComponent(owner), busyTimeoutMs_(kBusyTimeoutMs) {}

TADOConnection::~TADOConnection() {
  MarkDestroying();
  DoClose();
  for (TADOQuery* query : std::vector<TADOQuery*>(queries_)) query->SetConnection(nullptr);
}

void TADOConnection::SetConnectionString(const std::string& text) {
  if (text == connectionString_) return;
  SetConnected(false);
  connectionString_ = text;
}

std::string TADOConnection::FileName() const {
  return ConnectionStringValue(connectionString_, "Data Source").value_or(std::string());
}

void TADOConnection::SetConnected(bool value) {
  if (value == Connected()) return;
  if (value)
    DoOpen();
  else
    DoClose();
}

void TADOConnection::DoOpen() {
  const std::string file = FileName();
  if (file.empty()) RaiseAccessError("The connection string names no Data Source.");
  db_ = foreign_ ? OpenForeignAccessFile(WinPathToLinux(file), file, busyTimeoutMs_)
                 : OpenAccessFile(WinPathToLinux(file), file, busyTimeoutMs_);
  // SQLite tells of every transaction ended without its changes (a ROLLBACK statement,
  // a failure that ends it); a level given up is counted where it is given up.
  sqlite3_rollback_hook(db_, [](void* self) { ++static_cast<TADOConnection*>(self)->rollbacks_; }, this);
  sqlite3_commit_hook(
      db_,
      [](void* self) {
        ++static_cast<TADOConnection*>(self)->commits_;
        return 0;
      },
      this);
  RegisterIdentityGrant(db_, &grant_);
}

void TADOConnection::DoClose() {
  if (!db_) return;
  for (TADOQuery* query : std::vector<TADOQuery*>(queries_)) query->Close();
  statements_->Clear();
  ForgetIdentities();
  // A transaction still open when the connection goes is given up, as ADO does.
  sqlite3_close_v2(db_);
  db_ = nullptr;
  transactionLevel_ = 0;
}

sqlite3* TADOConnection::Handle() {
  if (!db_) DoOpen();
  return db_;
}

void TADOConnection::SetBusyTimeoutMs(int milliseconds) {
  busyTimeoutMs_ = milliseconds;
  if (db_) sqlite3_busy_timeout(db_, milliseconds);
}

int TADOConnection::Execute(const std::string& sql, const TParams* parameters) {
  if (!parameters) return ExecuteJet(*this, sql, sql, nullptr);
  // The places of the parameters, found once for a statement run again and again with
  // other values (a client's write-back of many rows): the text alone decides them.
  thread_local std::string lastSql, lastPlaced;
  if (sql != lastSql || lastSql.empty()) {
    TParams places;
    lastPlaced = places.ParseSQL(sql, false);
    lastSql = sql;
  }
  const std::string jetSql = lastPlaced;  // its own copy: the statement may run others
  return ExecuteJet(*this, jetSql, sql, parameters);
}

CachedStatement TADOConnection::Prepare(std::string_view sql, std::string_view shownText) {
  return statements_->Take(Handle(), sql, shownText);
}

bool TADOConnection::RunNumbered(SqliteStatement& statement) {
  const int reprepared = statement.CurrentVersion().reprepared;
  {
    NumberingGrant grant(*this);
    while (statement.Step()) {
    }
  }
  if (statement.CurrentVersion().reprepared == reprepared) return true;
  ForgetIdentities();
  return false;
}

TADOConnection::Moment TADOConnection::Now() {
  sqlite3* db = Handle();
  return {DataVersion(db), sqlite3_total_changes64(db), rollbacks_};
}

int64_t TADOConnection::SchemaVersion() {
  CachedStatement version = Prepare("PRAGMA schema_version", "PRAGMA schema_version");
  return version->Step() ? version->ColumnInteger(0) : 0;
}

namespace {

// The last used of a few kept entries (a vector, the least recently used first).
constexpr size_t kKeptEntries = 16;

template <typename Entry, typename Matches>
Entry* FindKept(std::vector<Entry>& kept, Matches matches) {
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    if (!matches(*it)) continue;
    std::rotate(it, it + 1, kept.end());
    return &kept.back();
  }
  return nullptr;
}

template <typename Entry>
Entry& Keep(std::vector<Entry>& kept, Entry entry) {
  if (kept.size() == kKeptEntries) kept.erase(kept.begin());
  kept.push_back(std::move(entry));
  return kept.back();
}

}  // namespace

const TableIdentities& TADOConnection::IdentitiesAt(std::string_view table, int64_t schemaVersion) {
  const std::string key = GbkUpperAscii(table);
  KeptIdentities* found = FindKept(identities_, [&](const KeptIdentities& kept) { return kept.table == key; });
  if (!found) return Keep(identities_, {key, schemaVersion, ReadTableIdentities(Handle(), table)}).identities;
  if (found->schemaVersion != schemaVersion) {
    found->identities = ReadTableIdentities(Handle(), table);
    found->schemaVersion = schemaVersion;
  }
  return found->identities;
}

const NumberedInsert& TADOConnection::NumberedInsertOf(std::string_view sqliteInsert) {
  const int64_t schemaVersion = SchemaVersion();
  KeptInsert* found = FindKept(numberedInserts_, [&](const KeptInsert& kept) { return kept.sql == sqliteInsert; });
  if (found && found->schemaVersion == schemaVersion) return found->numbered;
  NumberedInsert numbered = NumberInsert(
      sqliteInsert, [&](std::string_view table) -> const TableIdentities& { return IdentitiesAt(table, schemaVersion); });
  if (found) {
    found->numbered = std::move(numbered);
    found->schemaVersion = schemaVersion;
    return found->numbered;
  }
  return Keep(numberedInserts_, {std::string(sqliteInsert), schemaVersion, std::move(numbered)}).numbered;
}

namespace {

// SQLite's own tables and the layer's are no user tables.
bool IsUserTable(const std::string& name) { return name.rfind("sqlite_", 0) != 0 && name != kIdentityTable; }

}  // namespace

std::vector<std::string> TADOConnection::GetTableNames() {
  SqliteStatement statement(Handle(), "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", "");
  std::vector<std::string> names;
  while (statement.Step()) {
    std::string name = statement.ColumnBytes(0);
    if (IsUserTable(name)) names.push_back(std::move(name));
  }
  return names;
}

bool TADOConnection::HasTable(std::string_view name) {
  // NOCASE folds every ASCII letter, trail bytes too: it finds every name the GBK rule
  // finds (and perhaps more), which the rule then decides.
  SqliteStatement statement(Handle(), "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
                            "");
  statement.BindText(1, name);
  const std::string wanted = GbkUpperAscii(name);
  while (statement.Step()) {
    const std::string found = statement.ColumnBytes(0);
    if (IsUserTable(found) && GbkUpperAscii(found) == wanted) return true;
  }
  return false;
}

void TADOConnection::RunSimple(const std::string& sql) {
  SqliteStatement statement(Handle(), sql, sql);
  while (statement.Step()) {
  }
}

int TADOConnection::BeginTrans() {
  // The first level takes the write lock at once: a transaction that read first and
  // wrote later could otherwise fail on another program's lock without waiting.
  RunSimple(transactionLevel_ == 0 ? "BEGIN IMMEDIATE" : "SAVEPOINT level" + std::to_string(transactionLevel_ + 1));
  return ++transactionLevel_;
}

// SQLite ends a transaction by itself after some failures (a full disk, an
// interrupted statement): the levels counted here then go with it.
bool TADOConnection::TransactionLost() {
  if (transactionLevel_ == 0 || !db_ || !sqlite3_get_autocommit(db_)) return false;
  transactionLevel_ = 0;
  return true;
}

void TADOConnection::CommitTrans() {
  if (TransactionLost()) RaiseAccessError("The transaction was ended by a failure and nothing of it was written.");
  if (transactionLevel_ == 0) RaiseAccessError("No transaction is active.");
  RunSimple(transactionLevel_ == 1 ? "COMMIT" : "RELEASE level" + std::to_string(transactionLevel_));
  --transactionLevel_;
}

void TADOConnection::RollbackTrans() {
  if (TransactionLost()) return;
  if (transactionLevel_ == 0) RaiseAccessError("No transaction is active.");
  const std::string level = "level" + std::to_string(transactionLevel_);
  if (transactionLevel_ == 1) {
    RunSimple("ROLLBACK");
  } else {
    RunSimple("ROLLBACK TO " + level);
    RunSimple("RELEASE " + level);
    ++rollbacks_;
  }
  --transactionLevel_;
}

std::string TADOConnection::IntegrityCheck() {
  SqliteStatement statement(Handle(), "PRAGMA integrity_check", "PRAGMA integrity_check");
  std::string result;
  while (statement.Step()) result += (result.empty() ? "" : "\n") + statement.ColumnBytes(0);
  return result;
}

void TADOConnection::Attach(TADOQuery* query) {
  if (std::find(queries_.begin(), queries_.end(), query) == queries_.end()) queries_.push_back(query);
}

void TADOConnection::Detach(TADOQuery* query) { queries_.erase(std::remove(queries_.begin(), queries_.end(), query), queries_.end()); }

}  // namespace platform::access

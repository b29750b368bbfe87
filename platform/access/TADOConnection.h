#pragma once
// TADOConnection: a connection to one Access database of the suite (an SQLite file,
// see AccessFile.h). Of the connection string only "Data Source" is read, a
// Windows-form path. Statements are Jet SQL, translated on their way (JetTranslation.h).
// A query or command on a closed connection opens it, as the programs expect; closing
// the connection closes its queries. No statement stays open between calls, so other
// programs can write and an idle file can be copied: the statements the connection
// keeps for reuse (StatementCache.h) wait reset, and go when it closes.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/access/JetIdentity.h"
#include "platform/access/JetTranslationCache.h"
#include "platform/access/NumberedInsert.h"
#include "platform/access/StatementCache.h"
#include "platform/dataset/TComponent.h"

struct sqlite3;

namespace platform {
class TParams;
}

namespace platform::access {

class TADOQuery;

class TADOConnection : public TComponent {
 public:
  explicit TADOConnection(TComponent* owner = nullptr);
  ~TADOConnection() override;

  const std::string& ConnectionString() const { return connectionString_; }
  // A new string closes an open connection first.
  void SetConnectionString(const std::string& text);
  // Kept for the programs that set it; the layer never asks for a login.
  bool LoginPrompt() const { return loginPrompt_; }
  void SetLoginPrompt(bool value) { loginPrompt_ = value; }

  // A file from elsewhere (another office's report file) is opened read-only and
  // distrusted (OpenForeignAccessFile); set before connecting.
  bool Foreign() const { return foreign_; }
  void SetForeign(bool value) { foreign_ = value; }

  bool Connected() const { return db_ != nullptr; }
  // Opening raises EDatabaseError naming the file when it is missing, not an Access
  // database of the suite, damaged, or a Windows Access database.
  void SetConnected(bool value);
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }
  // The Windows-form path of "Data Source".
  std::string FileName() const;

  // Runs one Jet statement (no result rows are kept); the number of rows it changed.
  int Execute(const std::string& sql, const TParams* parameters = nullptr);
  // The user tables, in name order (SQLite's own tables and the layer's left out).
  std::vector<std::string> GetTableNames();
  // Whether GetTableNames lists the table, its name compared with ASCII letters
  // upper-cased (GBK trail bytes as they are).
  bool HasTable(std::string_view name);

  // Transactions nest: the first level holds the database's write lock until it ends.
  int BeginTrans();
  void CommitTrans();
  void RollbackTrans();
  bool InTransaction() const { return transactionLevel_ > 0; }
  // Layer use: how often a transaction or a level of one was given up on this
  // connection, whichever way: rows read before one may no longer be stored.
  uint64_t Rollbacks() const { return rollbacks_; }
  // Layer use: how often a transaction was committed on this connection. A transaction
  // that wrote holds the write lock until it is committed or given up.
  uint64_t Commits() const { return commits_; }
  // Layer use: the database's moment: the file's data version and this connection's
  // counts of changes and of rollbacks. What was read at one moment still stands while
  // the moment is the same: nothing changed the rows since, here or elsewhere.
  struct Moment {
    uint32_t dataVersion = 0;
    int64_t totalChanges = 0;
    uint64_t rollbacks = 0;
    bool operator==(const Moment&) const = default;
  };
  Moment Now();

  // "ok", or SQLite's list of problems (run here, where the collation is known).
  std::string IntegrityCheck();

  // How long a statement waits for another program's lock (5 s unless changed).
  int BusyTimeoutMs() const { return busyTimeoutMs_; }
  void SetBusyTimeoutMs(int milliseconds);

  // Layer use: the open database, opening the connection when it is closed.
  sqlite3* Handle();
  void Attach(TADOQuery* query);
  void Detach(TADOQuery* query);
  // Layer use: a statement of `sql` (SQLite text) on the open database, one kept from
  // an earlier call when there is one.
  CachedStatement Prepare(std::string_view sql, std::string_view shownText);
  // Layer use: the translation of a Jet statement, kept for the next call of the same text.
  JetStatement Translate(std::string_view jetSql) { return translations_.Translate(jetSql); }
  // Layer use: gives up the kept statements and translations, before a statement that
  // may change the schema. (A translation depends on its text alone; it goes with the
  // statements so that a definition leaves nothing of the old schema's time behind.)
  void ForgetStatements() {
    statements_->Clear();
    translations_.Clear();
    ForgetIdentities();
  }
  // Layer use: how the layer may number the rows of `table` in its inserts, as the
  // schema is now (kept until the schema changes).
  const TableIdentities& Identities(std::string_view table) { return IdentitiesAt(table, SchemaVersion()); }
  // Layer use: a one-row insert (SQLite text) made to number its row, as the schema is
  // now (NumberedInsert.h).
  const NumberedInsert& NumberedInsertOf(std::string_view sqliteInsert);
  // Layer use: forgets what was read of the tables' identities, after a statement
  // found the schema changed (SQLite prepared it again).
  void ForgetIdentities() {
    identities_.clear();
    numberedInserts_.clear();
  }
  // Layer use: while one lives, the connection grants its statements the numbers they
  // give identity columns (the guards let them through). Only statements whose
  // identity values are the counters' next numbers run under it.
  class NumberingGrant {
   public:
    explicit NumberingGrant(TADOConnection& connection) : grant_(connection.grant_) {
      grant_.given.clear();
      grant_.granted = true;
    }
    ~NumberingGrant() { grant_.granted = false; }
    NumberingGrant(const NumberingGrant&) = delete;
    NumberingGrant& operator=(const NumberingGrant&) = delete;

   private:
    IdentityGrant& grant_;
  };
  // Layer use: runs `statement`, whose identity values are the counters' next numbers,
  // to its end under a NumberingGrant. False when SQLite prepared it again meanwhile:
  // it met another schema than it was made for (whose triggers may have run), and what
  // was read of the tables' identities is forgotten.
  bool RunNumbered(SqliteStatement& statement);
  // The numbers the last statement run under a grant gave (column upper-cased, number).
  const std::vector<std::pair<std::string, int64_t>>& NumbersGiven() const { return grant_.given; }
  // How many statements wait for reuse (none while closed).
  size_t KeptStatementCount() const { return statements_->KeptCount(); }

 private:
  void DoOpen();
  void DoClose();
  void RunSimple(const std::string& sql);
  bool TransactionLost();
  int64_t SchemaVersion();
  const TableIdentities& IdentitiesAt(std::string_view table, int64_t schemaVersion);

  std::string connectionString_;
  bool loginPrompt_ = true;
  bool foreign_ = false;
  sqlite3* db_ = nullptr;
  int transactionLevel_ = 0;
  uint64_t rollbacks_ = 0;
  uint64_t commits_ = 0;
  int busyTimeoutMs_;
  std::vector<TADOQuery*> queries_;
  std::shared_ptr<StatementCache> statements_ = std::make_shared<StatementCache>();
  JetTranslationCache translations_;
  // What suite_identity_granted() answers on this connection.
  IdentityGrant grant_;
  // The tables' identities read lately (names upper-cased), with the schema version
  // they were read at.
  struct KeptIdentities {
    std::string table;
    int64_t schemaVersion;
    TableIdentities identities;
  };
  std::vector<KeptIdentities> identities_;
  struct KeptInsert {
    std::string sql;
    int64_t schemaVersion;
    NumberedInsert numbered;
  };
  std::vector<KeptInsert> numberedInserts_;
};

}  // namespace platform::access

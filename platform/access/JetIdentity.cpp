#include "platform/access/JetIdentity.h"

#include "platform/Gbk.h"
#include "platform/access/SqlQuoting.h"
#include "platform/access/SqliteStatement.h"

namespace platform::access {
namespace {

void Run(sqlite3* db, const std::string& sql) {
  SqliteStatement statement(db, sql, sql);
  while (statement.Step()) {
  }
}

constexpr std::string_view kTriggerKinds[] = {"AccessIdentityGuard_", "AccessIdentityKeep_", "AccessIdentityNumber_"};

std::string TriggerName(std::string_view kind, std::string_view table, std::string_view column) {
  return std::string(kind) + std::string(table) + "_" + std::string(column);
}

}  // namespace

bool IsIdentityTrigger(std::string_view name) {
  for (std::string_view kind : kTriggerKinds)
    if (name.size() > kind.size() && GbkSameTextIgnoreAsciiCase(name.substr(0, kind.size()), kind)) return true;
  return false;
}

std::string IdentityCounterTableSql() {
  return std::string("CREATE TABLE IF NOT EXISTS ") + kIdentityTable +
         " (TableName TEXT NOT NULL, ColumnName TEXT NOT NULL, LastValue INTEGER NOT NULL,"
         " Increment INTEGER NOT NULL, PRIMARY KEY (TableName, ColumnName))";
}

void InstallIdentities(sqlite3* db, std::string_view table, const std::vector<IdentityColumn>& columns) {
  if (columns.empty()) return;
  Run(db, IdentityCounterTableSql());
  // Counters are found by the names upper-cased, as SQLite finds tables.
  const std::string tableKey = QuoteText(GbkUpperAscii(table));
  const std::string quotedTable = QuoteIdentifier(table);
  for (const IdentityColumn& column : columns) {
    const std::string columnKey = QuoteText(GbkUpperAscii(column.name));
    const std::string quotedColumn = QuoteIdentifier(column.name);
    const std::string where = " WHERE TableName = " + tableKey + " AND ColumnName = " + columnKey;
    const std::string refusal =
        QuoteText("The identity field " + column.name + " of " + std::string(table) + " cannot be assigned");
    Run(db, std::string("INSERT OR REPLACE INTO ") + kIdentityTable + " VALUES (" + tableKey + ", " + columnKey +
                ", " + std::to_string(column.seed - column.increment) + ", " + std::to_string(column.increment) +
                ")");
    Run(db, "CREATE TRIGGER " + QuoteIdentifier(TriggerName(kTriggerKinds[0], table, column.name)) + " BEFORE INSERT ON " +
                quotedTable + " WHEN NEW." + quotedColumn + " IS NOT NULL BEGIN SELECT RAISE(ABORT, " + refusal +
                "); END");
    Run(db, "CREATE TRIGGER " + QuoteIdentifier(TriggerName(kTriggerKinds[1], table, column.name)) + " BEFORE UPDATE OF " +
                quotedColumn + " ON " + quotedTable + " WHEN OLD." + quotedColumn + " IS NOT NULL AND NEW." +
                quotedColumn + " IS NOT OLD." + quotedColumn + " BEGIN SELECT RAISE(ABORT, " + refusal + "); END");
    Run(db, "CREATE TRIGGER " + QuoteIdentifier(TriggerName(kTriggerKinds[2], table, column.name)) + " AFTER INSERT ON " +
                quotedTable + " BEGIN UPDATE " + kIdentityTable + " SET LastValue = LastValue + Increment" + where +
                "; UPDATE " + quotedTable + " SET " + quotedColumn + " = (SELECT LastValue FROM " + kIdentityTable +
                where + ") WHERE rowid = NEW.rowid; END");
  }
}

void ForgetIdentities(sqlite3* db, std::string_view table) {
  SqliteStatement exists(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", "");
  exists.BindText(1, kIdentityTable);
  if (!exists.Step()) return;
  Run(db, std::string("DELETE FROM ") + kIdentityTable + " WHERE TableName = " + QuoteText(GbkUpperAscii(table)));
}

}  // namespace platform::access

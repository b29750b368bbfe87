/*
 * Numbers identity columns with SQLite triggers and one counter table. InstallIdentities writes a
 * counter row and four triggers per column; from then on the triggers do the work on inserts and
 * updates, and ReadTableIdentities finds out from the schema whether the caller may supply the
 * numbers itself. For that, the insert takes its value from NextIdentityExpression while the
 * connection's IdentityGrant is switched on, the guard trigger asks AnswerGrant, and a later
 * trigger stores the number used. Counter rows are keyed by upper-cased names, so lookups must
 * upper-case theirs too.
 */
#include "platform/access/JetIdentity.h"

#include <sqlite3.h>

#include <algorithm>

#include "platform/access/SqlQuoting.h"
#include "platform/access/SqliteStatement.h"
#include "platform/text/Gbk.h"

namespace platform::access {
namespace {

void Run(sqlite3* db, const std::string& sql) {
  SqliteStatement statement(db, sql, sql);
  while (statement.Step()) {
  }
}

// These prefixes are stored in databases as parts of trigger names. With a changed prefix,
// IsIdentityTrigger would no longer recognise the triggers of existing tables.
constexpr std::string_view kGuard = "AccessIdentityGuard_", kKeep = "AccessIdentityKeep_",
                           kNumber = "AccessIdentityNumber_", kGiven = "AccessIdentityGiven_";
constexpr std::string_view kTriggerKinds[] = {kGuard, kKeep, kNumber, kGiven};

std::string TriggerName(std::string_view kind, std::string_view table, std::string_view column) {
  return std::string(kind) + std::string(table) + "_" + std::string(column);
}

// The counter's row: the table's and the column's names as SQL expressions.
std::string CounterRow(const std::string& table, const std::string& column) {
  // Both arguments go into the SQL as they are, so they must already be quoted texts or
  // placeholders such as ?1.
  return " WHERE TableName = " + table + " AND ColumnName = " + column;
}

std::string CounterCondition(std::string_view table, std::string_view column) {
  // Counters are found by the names upper-cased, as SQLite finds tables.
  return CounterRow(QuoteText(GbkUpperAscii(table)), QuoteText(GbkUpperAscii(column)));
}

// Called from the guard's WHEN clause: 0 makes the guard refuse the row, 1 lets it through.
// Numbers are appended to `given` and not cleared here.
void AnswerGrant(sqlite3_context* context, int, sqlite3_value** argv) {
  auto* grant = static_cast<IdentityGrant*>(sqlite3_user_data(context));
  if (!grant || !grant->granted) return sqlite3_result_int(context, 0);
  const auto* column = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  grant->given.emplace_back(column ? column : "", sqlite3_value_int64(argv[1]));
  sqlite3_result_int(context, 1);
}

}  // namespace

bool IsIdentityTrigger(std::string_view name) {
  // The name must be longer than the prefix, so a bare prefix does not count.
  for (std::string_view kind : kTriggerKinds)
    if (name.size() > kind.size() && GbkSameTextIgnoreAsciiCase(name.substr(0, kind.size()), kind)) return true;
  return false;
}

std::string IdentityCounterTableSql() {
  return std::string("CREATE TABLE IF NOT EXISTS ") + kIdentityTable +
         " (TableName TEXT NOT NULL, ColumnName TEXT NOT NULL, LastValue INTEGER NOT NULL,"
         " Increment INTEGER NOT NULL, PRIMARY KEY (TableName, ColumnName))";
}

// SQLite keeps the bare `grant` pointer, so the object must outlive its registration. Registering
// again on the same connection replaces the earlier answer, such as the null one from
// RegisterJetFunctions.
void RegisterIdentityGrant(sqlite3* db, IdentityGrant* grant) {
  // Innocuous: it reads nothing of the database and changes nothing in it, so a
  // trigger may call it.
  if (sqlite3_create_function(db, "suite_identity_granted", 2, SQLITE_UTF8 | SQLITE_INNOCUOUS, grant, AnswerGrant,
                              nullptr, nullptr) != SQLITE_OK)
    RaiseAccessError("The identity numbering cannot be set up on the connection");
}

std::string CounterReadSql() {
  return std::string("SELECT LastValue, Increment FROM ") + kIdentityTable + CounterRow("?1", "?2");
}

std::string CounterSetSql() {
  return std::string("UPDATE ") + kIdentityTable + " SET LastValue = ?3" + CounterRow("?1", "?2");
}

// Only reads the counter: LastValue 100 with Increment 5 gives 105, and the counter stays at 100
// until the row's AFTER INSERT trigger stores 105.
std::string NextIdentityExpression(std::string_view table, std::string_view column) {
  return std::string("(SELECT LastValue + Increment FROM ") + kIdentityTable + CounterCondition(table, column) + ")";
}

void InstallIdentities(sqlite3* db, std::string_view table, const std::vector<IdentityColumn>& columns) {
  if (columns.empty()) return;
  Run(db, IdentityCounterTableSql());
  const std::string quotedTable = QuoteIdentifier(table);
  for (const IdentityColumn& column : columns) {
    const std::string quotedColumn = QuoteIdentifier(column.name);
    const std::string where = CounterCondition(table, column.name);
    const std::string refusal =
        QuoteText("The identity field " + column.name + " of " + std::string(table) + " cannot be assigned");
    const auto create = [&](std::string_view kind, const std::string& rest) {
      Run(db, "CREATE TRIGGER " + QuoteIdentifier(TriggerName(kind, table, column.name)) + " " + rest);
    };
    // The counter starts one step before the seed, because a number is always LastValue +
    // Increment: seed 100 and step 5 store 95, so the first row gets 100. REPLACE restarts a
    // counter left under the same names.
    Run(db, std::string("INSERT OR REPLACE INTO ") + kIdentityTable + " VALUES (" + QuoteText(GbkUpperAscii(table)) +
                ", " + QuoteText(GbkUpperAscii(column.name)) + ", " + std::to_string(column.seed - column.increment) +
                ", " + std::to_string(column.increment) + ")");
    create(kGuard, "BEFORE INSERT ON " + quotedTable + " WHEN NEW." + quotedColumn +
                       " IS NOT NULL AND suite_identity_granted(" + QuoteText(GbkUpperAscii(column.name)) + ", NEW." +
                       quotedColumn + ") = 0 BEGIN SELECT RAISE(ABORT, " + refusal + "); END");
    // IS NOT also compares nulls, so clearing a number is refused while writing the same one again
    // passes. A null OLD value is let through, which the numbering trigger's own UPDATE needs.
    create(kKeep, "BEFORE UPDATE OF " + quotedColumn + " ON " + quotedTable + " WHEN OLD." + quotedColumn +
                      " IS NOT NULL AND NEW." + quotedColumn + " IS NOT OLD." + quotedColumn +
                      " BEGIN SELECT RAISE(ABORT, " + refusal + "); END");
    // The counter moves first and the row then reads it: 95 becomes 100 and the row gets 100. NEW
    // keeps the inserted null throughout, so for one row either this trigger or the next one
    // fires, not both.
    create(kNumber, "AFTER INSERT ON " + quotedTable + " WHEN NEW." + quotedColumn + " IS NULL BEGIN UPDATE " +
                        kIdentityTable + " SET LastValue = LastValue + Increment" + where + "; UPDATE " + quotedTable +
                        " SET " + quotedColumn + " = (SELECT LastValue FROM " + kIdentityTable + where +
                        ") WHERE rowid = NEW.rowid; END");
    // Only the layer's granted insert brings a number: the one the counter gave.
    create(kGiven, "AFTER INSERT ON " + quotedTable + " WHEN NEW." + quotedColumn + " IS NOT NULL BEGIN UPDATE " +
                       kIdentityTable + " SET LastValue = NEW." + quotedColumn + where + "; END");
  }
}

void ForgetIdentities(sqlite3* db, std::string_view table) {
  // The counter table exists only once an identity column has been installed; without it the
  // DELETE would fail. The triggers need no removal here, since SQLite drops them with their
  // table.
  SqliteStatement exists(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", "");
  exists.BindText(1, kIdentityTable);
  if (!exists.Step()) return;
  Run(db, std::string("DELETE FROM ") + kIdentityTable + " WHERE TableName = " + QuoteText(GbkUpperAscii(table)));
}

TableIdentities ReadTableIdentities(sqlite3* db, std::string_view table) {
  TableIdentities found;
  bool plainColumns = true;
  int keyColumns = 0;
  bool integerKey = false;
  found.unwrittenStayNull = true;
  SqliteStatement columns(db, "SELECT name, hidden, dflt_value IS NOT NULL, pk, upper(type) FROM pragma_table_xinfo(?)", "");
  columns.BindText(1, table);
  while (columns.Step()) {
    if (columns.ColumnInteger(1) != 0) plainColumns = false;
    else found.allColumns.push_back(columns.ColumnBytes(0));
    if (columns.ColumnInteger(2) != 0) found.unwrittenStayNull = false;
    if (columns.ColumnInteger(3) != 0) {
      ++keyColumns;
      // Holds the last key column's answer, which counts only when the key has a single column.
      // The type must be exactly INTEGER: an INT PRIMARY KEY is no row id.
      integerKey = columns.ColumnBytes(4) == "INTEGER";
    }
  }
  // An INTEGER PRIMARY KEY of one column is the row id, given when left out.
  if (keyColumns == 1 && integerKey) found.unwrittenStayNull = false;
  SqliteStatement counted(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", "");
  counted.BindText(1, kIdentityTable);
  if (counted.Step()) {
    SqliteStatement counters(db, std::string("SELECT ColumnName FROM ") + kIdentityTable + " WHERE TableName = ?", "");
    counters.BindText(1, GbkUpperAscii(table));
    while (counters.Step()) found.columns.push_back(counters.ColumnBytes(0));
  }
  std::vector<std::string> triggers;
  // Temporary triggers can sit on an ordinary table too, and they are listed in a schema table of
  // their own.
  SqliteStatement named(db,
                        "SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 COLLATE NOCASE "
                        "UNION ALL SELECT name FROM sqlite_temp_master WHERE type = 'trigger' AND tbl_name = ?1 "
                        "COLLATE NOCASE",
                        "");
  named.BindText(1, table);
  bool onlyIdentityTriggers = true;
  while (named.Step()) {
    triggers.push_back(named.ColumnBytes(0));
    if (!IsIdentityTrigger(triggers.back())) onlyIdentityTriggers = false;
  }
  // Counters hold upper-cased names but triggers the declared spelling, so case is ignored:
  // counter ID matches a trigger ending in _Id.
  const auto hasGiven = [&](const std::string& column) {
    const std::string name = TriggerName(kGiven, table, column);
    return std::any_of(triggers.begin(), triggers.end(),
                       [&](const std::string& t) { return GbkSameTextIgnoreAsciiCase(t, name); });
  };
  found.writesOnlyItsValues = plainColumns && onlyIdentityTriggers;
  // With no identity columns all_of is true, so the result then equals writesOnlyItsValues. One
  // column lacking its counter-moving trigger makes it false, as the counter would stand still and
  // give the same number again.
  found.layerNumbers =
      found.writesOnlyItsValues && std::all_of(found.columns.begin(), found.columns.end(), hasGiven);
  return found;
}

}  // namespace platform::access

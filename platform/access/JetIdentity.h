#pragma once
// Identity columns (INT IDENTITY(seed, step)): the layer numbers them. A counter row
// per column in the table AccessIdentity holds the last number given, so a number is
// never given twice, not even after the last row was deleted. Assigning or changing an
// identity value is refused. Dropping the table forgets its counters.
//
// Triggers on the table keep the rules, whoever inserts: a guard refuses a row that
// brings a value of its own, a keeper refuses changing one, and a row inserted
// without one is given the next number after it is written (the row is written a
// second time). The layer itself numbers a row in its insert: the value is the
// counter's next number, read in the same statement, and while the layer runs that
// statement the connection grants it (the function suite_identity_granted(column,
// value), which every other connection answers with 0), so the guard lets it through,
// telling the layer the number, and a fourth trigger moves the counter on. Tables made before that fourth trigger existed have
// the three others only; their rows are numbered by the trigger alone.

#include <cstdint>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "platform/access/JetTranslation.h"

struct sqlite3;

namespace platform::access {

constexpr const char* kIdentityTable = "AccessIdentity";

// The statement that makes the counters' table when it is missing.
std::string IdentityCounterTableSql();

// Sets up numbering for the identity columns of a table just created.
void InstallIdentities(sqlite3* db, std::string_view table, const std::vector<IdentityColumn>& columns);
// Forgets the counters of a dropped table.
void ForgetIdentities(sqlite3* db, std::string_view table);

// Whether a trigger of that name is one of the identity triggers made here: they
// change nothing but the counters (and, for a row inserted without its number, that
// number).
bool IsIdentityTrigger(std::string_view name);

// What a connection's suite_identity_granted() answers: while `granted`, 1, noting
// the numbers the guards let through (column upper-cased, number) in `given`.
struct IdentityGrant {
  bool granted = false;
  std::vector<std::pair<std::string, int64_t>> given;
};

// Registers suite_identity_granted() on the connection, answering from `grant` (0 when
// it is null). Every connection of the suite registers it, since the guards of the
// tables call it.
void RegisterIdentityGrant(sqlite3* db, IdentityGrant* grant);

// How the layer may number the rows of one table in its own inserts.
struct TableIdentities {
  // The identity columns (as the counters name them).
  std::vector<std::string> columns;
  // The columns of the table in order (computed ones left out), for an insert that
  // names none.
  std::vector<std::string> allColumns;
  // Whether a statement writing the table changes nothing but the values it writes:
  // no trigger but the identity ones and no column SQLite computes.
  bool writesOnlyItsValues = false;
  // Whether an insert of the layer may give the numbers itself: the table has the
  // counter-moving triggers for every identity column and no trigger but the identity
  // ones (so nothing else runs while the connection grants numbering).
  bool layerNumbers = false;
  // Whether a column an insert leaves out stays null: none has a default or stands
  // for the row id.
  bool unwrittenStayNull = false;
};

// Reads what `table` holds now.
TableIdentities ReadTableIdentities(sqlite3* db, std::string_view table);

// The statements on one counter, its table and column bound at ?1 and ?2 by the names
// upper-cased (GbkUpperAscii), as the counters hold them: reading its last number and
// step, and setting its last number to ?3.
std::string CounterReadSql();
std::string CounterSetSql();

// The value of the counter's next number for `column` of `table`, as an SQL expression.
std::string NextIdentityExpression(std::string_view table, std::string_view column);

}  // namespace platform::access

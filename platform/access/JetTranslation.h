#pragma once
// The translation of one Jet SQL statement into SQLite's dialect. It knows a small set
// of constructs (column types with IDENTITY, text "+", Mid, Like, CInt, CLng,
// "Delete * From") and refuses, by name, the Jet constructs it does not know, so no
// statement reaches SQLite half-translated. Parameters arrive as "?".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::access {

struct IdentityColumn {
  std::string name;
  int64_t seed = 1;
  int64_t increment = 1;
};

enum class JetStatementKind { Select, Insert, Update, Delete, CreateTable, DropTable, AlterTable, Other };

struct JetStatement {
  JetStatementKind kind = JetStatementKind::Other;
  std::string sql;  // the SQLite text
  // CreateTable, DropTable, AlterTable: the table; a live Select: its one table.
  std::string table;
  std::vector<IdentityColumn> identities;  // CreateTable
  // A Select of one table without grouping: its rows can be edited, and the
  // translation adds the row id as the last result column.
  bool live = false;
};

// Raises EDatabaseError (quoting `jetSql`) for a construct outside the translation
// and for text after the statement's end.
JetStatement TranslateJet(std::string_view jetSql);

}  // namespace platform::access

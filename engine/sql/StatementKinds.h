#pragma once
// The kinds of SQL statement a text may start with, kept by a statement and by each
// of its queries, and their names as messages spell them.

#include <cstdint>
#include <string>

namespace korvel {

enum StatementKind : uint8_t {
  skNone = 0,
  skSelect = 1,
  skInsert = 2,
  skUpdate = 3,
  skDelete = 4,
  skCreateTable = 5,
  skAlterTable = 6,
  skDropTable = 7,
  skCreateIndex = 8,
  skDropIndex = 9,
  skStartTransaction = 10,
  skRollback = 11,
  skCommit = 12,
};

// "SELECT" ... "COMMIT"; "UNKNOWN" for any other number.
std::string StatementKindName(uint8_t kind);

}  // namespace korvel

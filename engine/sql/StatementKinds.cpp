/*
 * Maps a statement kind to the wording used in messages.
 */
#include "engine/sql/StatementKinds.h"

namespace korvel {

std::string StatementKindName(uint8_t kind) {
  // Entries follow the enum from skSelect on: kind 5 reads entry 4, "CREATE TABLE".
  static const char* const kNames[] = {"SELECT",       "INSERT",      "UPDATE",     "DELETE",
                                       "CREATE TABLE", "ALTER TABLE", "DROP TABLE", "CREATE INDEX",
                                       "DROP INDEX",   "START TRANSACTION", "ROLLBACK", "COMMIT"};
  if (kind < skSelect || kind > skCommit) return "UNKNOWN";
  return kNames[kind - skSelect];
}

}  // namespace korvel

/*
 * Raises the SQL parse error with its message and, when given, a table name.
 */
#include "engine/sql/SqlErrors.h"

#include "engine/base/EngineErrors.h"

namespace korvel {

void RaiseSqlError(std::string_view message, std::string_view table) {
  RaiseErrorWithContext(KORVEL_SQLPARSE, ErrorContext{.table = table, .message = message});
}

}  // namespace korvel

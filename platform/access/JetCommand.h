#pragma once
// Running one Jet statement on an open database: translated, prepared, its "?"
// places bound from the parameters in order, and the follow-up a definition needs
// (identity numbering for a new table, forgetting the counters of a dropped one)
// done in the same savepoint, so a failure leaves nothing half made.

#include <sqlite3.h>

#include <memory>
#include <string_view>

#include "platform/access/JetTranslation.h"
#include "platform/access/SqliteStatement.h"

namespace platform {
class TParams;
}

namespace platform::access {

// `jetSql` has its ":name" places as "?" already (TParams::ParseSQL).
std::unique_ptr<SqliteStatement> PrepareJet(sqlite3* db, const JetStatement& statement, std::string_view shownSql,
                                            const TParams* parameters);

// Runs a statement that returns no rows kept; the number of rows it changed.
int ExecuteJet(sqlite3* db, std::string_view jetSql, std::string_view shownSql, const TParams* parameters);

}  // namespace platform::access

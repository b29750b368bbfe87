#pragma once
// SQLite's side of the rebuild benchmark: a table with the same columns and texts,
// copied aside, then a new table with one more sub-table filled row by row from the
// old one, the old table dropped and the new one renamed, in one transaction; timed.

#include <string>

#include "bench/rebuild/EngineRebuild.h"

namespace bench {

TRebuildResult RunSqliteRebuild(const std::string& folder, const TRebuildSize& size);

}  // namespace bench

/*
 * Moves ownership of a prepared statement from the cache to a CachedStatement and back: Take
 * removes it from kept_, and the CachedStatement's destructor returns it through GiveBack. The
 * generation copied at lending decides whether it is kept: lent at 3 and returned after a Clear
 * made it 4, it is finalized. The weak pointer lets a CachedStatement outlive its cache.
 */
#include "platform/access/StatementCache.h"

#include <sqlite3.h>

#include <exception>
#include <utility>

namespace platform::access {

// The count of exceptions in flight is taken here so that a statement lent during unwinding can
// still go back: 1 at the start and 1 at the end means no new error.
CachedStatement::CachedStatement(std::weak_ptr<StatementCache> cache, std::string sql,
                                 std::unique_ptr<SqliteStatement> statement, uint64_t generation)
    : cache_(std::move(cache)),
      sql_(std::move(sql)),
      statement_(std::move(statement)),
      generation_(generation),
      exceptionsAtStart_(std::uncaught_exceptions()) {}

CachedStatement::~CachedStatement() {
  if (!statement_) return;  // moved from
  // A use that ended with an error gives its statement up: whatever the failure left
  // behind goes with it.
  if (std::uncaught_exceptions() > exceptionsAtStart_) return;
  if (const std::shared_ptr<StatementCache> cache = cache_.lock())
    cache->GiveBack(std::move(sql_), std::move(statement_), generation_);
}

std::shared_ptr<const uint64_t> CachedStatement::CacheClearings() const {
  const std::shared_ptr<StatementCache> cache = cache_.lock();
  return cache ? cache->generation_ : nullptr;
}

CachedStatement StatementCache::Take(sqlite3* db, std::string_view sql, std::string_view shownText) {
  if (db != db_) {
    // Kept statements belong to the old handle; clearing also raises the generation, so those
    // still lent out are refused later.
    Clear();
    db_ = db;
  }
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
    if (it->sql != sql) continue;
    std::unique_ptr<SqliteStatement> statement = std::move(it->statement);
    std::string key = std::move(it->sql);
    // A reverse iterator's base() lies one element past the one it points at, so it is advanced
    // once before converting.
    kept_.erase(std::next(it).base());
    statement->SetShownText(shownText);
    return CachedStatement(weak_from_this(), std::move(key), std::move(statement), *generation_);
  }
  auto statement = std::make_unique<SqliteStatement>(db, sql, shownText, SQLITE_PREPARE_PERSISTENT);
  return CachedStatement(weak_from_this(), std::string(sql), std::move(statement), *generation_);
}

void StatementCache::Clear() {
  kept_.clear();
  ++*generation_;
}

void StatementCache::GiveBack(std::string sql, std::unique_ptr<SqliteStatement> statement, uint64_t generation) {
  if (generation != *generation_) return;  // the database closed or its schema changed meanwhile
  if (!statement->Rewind()) return;
  for (const Kept& kept : kept_)
    if (kept.sql == sql) return;  // a second copy lent out at the same time
  if (kept_.size() == kCapacity) kept_.erase(kept_.begin());
  kept_.push_back({std::move(sql), std::move(statement)});
}

}  // namespace platform::access

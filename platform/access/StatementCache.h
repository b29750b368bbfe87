#pragma once
// StatementCache: the prepared statements a connection used lately, kept for use
// again, so a dataset posting row after row (an insert over some two hundred columns)
// or a program running one parameterised statement again and again prepares its
// SQLite text once instead of at every call.
//
// A statement is lent out whole (two users of one text at the same time each get
// their own) and comes back reset, with no values bound, so it holds no lock between
// calls. One whose use ended with an error is not kept. Clear() finalizes every kept
// statement, before the database closes and when this connection changes the schema;
// a statement lent before then is finalized when it comes back, so a closed database
// or an old schema never runs through a kept statement. A schema another connection
// changed makes SQLite prepare a kept statement again by itself at its next step.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/access/SqliteStatement.h"

struct sqlite3;

namespace platform::access {

class StatementCache;

// A statement lent by the cache, given back when this goes.
class CachedStatement {
 public:
  CachedStatement(CachedStatement&& other) noexcept = default;
  CachedStatement& operator=(CachedStatement&&) = delete;
  ~CachedStatement();

  SqliteStatement& operator*() const { return *statement_; }
  SqliteStatement* operator->() const { return statement_.get(); }
  // The SQLite text it was lent for.
  const std::string& Sql() const { return sql_; }
  // The count its cache keeps of its clearings (the database closed, this connection
  // changed the schema, the cache's end), which outlives the cache; null when the cache
  // is gone. The cache would still take the statement back while the count is the one
  // it was lent at.
  std::shared_ptr<const uint64_t> CacheClearings() const;
  uint64_t LentAtClearing() const { return generation_; }
  // Gives the statement up instead of back, after a use that ended with an error.
  void GiveUp() { statement_.reset(); }

 private:
  friend class StatementCache;
  CachedStatement(std::weak_ptr<StatementCache> cache, std::string sql, std::unique_ptr<SqliteStatement> statement,
                  uint64_t generation);

  std::weak_ptr<StatementCache> cache_;
  std::string sql_;
  std::unique_ptr<SqliteStatement> statement_;
  uint64_t generation_;
  int exceptionsAtStart_;
};

// A statement its user keeps lent across many runs of one text (a query posting row
// after row), instead of taking it from the cache and giving it back at every run. It
// waits reset between runs, as a kept one does, so it holds no lock. It goes back to
// the cache when let go; one the cache would no longer take back is given up at its
// next use and another lent in its place, so it never outlives a closed database or
// this connection's change of the schema.
class HeldStatement {
 public:
  // The statement of `sql`, with no values bound: the one held when it is of `sql` and
  // still kept, else the CachedStatement `lend()` gives (the one held goes back).
  template <typename Lend>
  SqliteStatement& Of(std::string_view sql, const Lend& lend) {
    if (!held_ || held_->Sql() != sql || !clearings_ || *clearings_ != held_->LentAtClearing()) {
      held_.reset();
      held_.emplace(lend());
      clearings_ = held_->CacheClearings();
    }
    return **held_;
  }
  // After a run: the statement waits reset (given up when it cannot be). Its values
  // stay bound, unread: every run binds each of its places anew, and going back to the
  // cache unbinds them.
  void Reset() {
    if (held_ && !(*held_)->Reset()) GiveUp();
  }
  // After a run that ended with an error: whatever the failure left behind goes with it.
  void GiveUp() {
    if (!held_) return;
    held_->GiveUp();
    held_.reset();
  }
  // Lets the statement go back to its cache.
  void Release() { held_.reset(); }

 private:
  std::optional<CachedStatement> held_;
  // Its cache's count of clearings, read at every run without taking a hold on the cache.
  std::shared_ptr<const uint64_t> clearings_;
};

class StatementCache : public std::enable_shared_from_this<StatementCache> {
 public:
  static constexpr size_t kCapacity = 16;

  StatementCache() = default;
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  // The statements lent out are no longer kept.
  ~StatementCache() { ++*generation_; }

  // A statement of `sql` (SQLite text) on `db`: a kept one when there is one, else a
  // new one. `shownText` is what its error messages quote.
  CachedStatement Take(sqlite3* db, std::string_view sql, std::string_view shownText);
  // Finalizes the kept statements; those lent out are finalized when they come back.
  void Clear();
  size_t KeptCount() const { return kept_.size(); }

 private:
  friend class CachedStatement;
  void GiveBack(std::string sql, std::unique_ptr<SqliteStatement> statement, uint64_t generation);

  struct Kept {
    std::string sql;
    std::unique_ptr<SqliteStatement> statement;
  };
  std::vector<Kept> kept_;  // the least recently given back first
  sqlite3* db_ = nullptr;
  // Counts the clearings; shared with whoever holds a statement lent across runs.
  std::shared_ptr<uint64_t> generation_ = std::make_shared<uint64_t>(0);
};

}  // namespace platform::access

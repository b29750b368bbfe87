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

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/access/SqliteStatement.h"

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

class StatementCache : public std::enable_shared_from_this<StatementCache> {
 public:
  static constexpr size_t kCapacity = 16;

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
  uint64_t generation_ = 0;
};

}  // namespace platform::access

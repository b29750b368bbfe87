#pragma once
// What every file of a table (index and blob file alike) asks of the open table that
// owns it. Narrow, so that the files can be built and tested before the open table
// exists; tests supply their own.

#include <string_view>

namespace korvel {

class TDataSession;
class TTableWriteSink;
class TTableCacheBudget;
class TTransactionSpill;

class TTableFileOwner {
 public:
  virtual ~TTableFileOwner() = default;
  // The session the table was opened under: its flushing, change-detection and
  // buffer-memory options, and its private folder for temporary files.
  virtual const TDataSession& Session() const = 0;
  // Error context of every failure of the file.
  virtual std::string_view TableName() const = 0;
  virtual std::string_view DatabaseName() const = 0;
  // The table has been written to since it was opened.
  virtual void MarkWrittenTo() = 0;
  virtual bool WrittenToSinceOpen() const = 0;
  // This process holds the table's write lock.
  virtual bool HoldsWriteLock() const = 0;
  // The file's header and blocks are enciphered on disk (with the data seed pair).
  virtual bool Encrypted() const = 0;
  // Where the file's writes go (the table's rollback journal); none: to the file.
  virtual TTableWriteSink* WriteSink() { return nullptr; }
  // Where a transaction's cache puts the dirty objects it cannot hold; none: the
  // cache grows instead.
  virtual TTransactionSpill* Spill() { return nullptr; }
  // The memory the table's caches share (TTableCacheBudget.h); none: the file's cache
  // keeps to its own limits only.
  virtual TTableCacheBudget* CacheBudget() { return nullptr; }
};

}  // namespace korvel

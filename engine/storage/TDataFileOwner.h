#pragma once
// What the data file asks of the open table that owns it, and of the cursor that
// fetches a record through it. Both are narrow so that the data file can be built and
// tested before the open table and the cursor exist; tests supply their own.

#include <cstdint>
#include <string_view>

#include "engine/base/ReadPieces.h"

namespace korvel {

class TDataSession;
class TTableWriteSink;
class TTableCacheBudget;
class TTransactionSpill;

class TDataFileOwner {
 public:
  virtual ~TDataFileOwner() = default;
  // The session the table was opened under: its flushing, change-detection and
  // buffer-memory options.
  virtual const TDataSession& Session() const = 0;
  // Error context of every failure of the data file.
  virtual std::string_view TableName() const = 0;
  virtual std::string_view DatabaseName() const = 0;
  // The table has been written to (it must be flushed and its locks honoured).
  virtual void MarkWrittenTo() = 0;
  virtual bool WrittenToSinceOpen() const = 0;
  virtual bool HeldExclusively() const = 0;
  virtual bool LockedForTransaction() const = 0;
  // The primary index has no key fields: records stay in slot order and deleted
  // slots are never reused.
  virtual bool KeepsRecordOrder() const = 0;
  // Where the file's writes go (the table's rollback journal); none: to the file.
  virtual TTableWriteSink* WriteSink() { return nullptr; }
  // Where a transaction's cache puts the dirty objects it cannot hold; none: the
  // cache grows instead.
  virtual TTransactionSpill* Spill() { return nullptr; }
  // The memory the table's caches share (TTableCacheBudget.h); none: the file's cache
  // keeps to its own limits only.
  virtual TTableCacheBudget* CacheBudget() { return nullptr; }
};

enum class TReadDirection : uint8_t { Forward, Backward };

class TDataFileCursor {
 public:
  virtual ~TDataFileCursor() = default;
  // Checks whether another process has changed the table; when it has, the cursor
  // drops what it cached, returns to its bookmark and answers true: the fetch that
  // asked must start again.
  virtual bool ResyncIfChanged() = 0;
  // The same, where the check reads the table's headers reading `run` (bytes of the
  // data file) in the same request, its Arrived set; left as it was where nothing was
  // read (no check was due, or the cursor checks otherwise).
  virtual bool ResyncIfChangedReading(TReadPiece& /*run*/) { return ResyncIfChanged(); }
  // How many consecutive slots the cursor expects to visit next in its current order.
  virtual int32_t ReadAheadEstimate(TReadDirection direction) = 0;
};

}  // namespace korvel

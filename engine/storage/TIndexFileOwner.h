#pragma once
// What the index file asks of the open table that owns it, and of the cursor whose
// active index a page request is for. Both are narrow so that the index file can be
// built and tested before the open table and the cursor exist; tests supply their own.

#include <cstdint>
#include <string_view>

#include "engine/storage/TPage.h"

namespace korvel {

class TDataSession;

class TIndexFileOwner {
 public:
  virtual ~TIndexFileOwner() = default;
  // The session the table was opened under: its flushing, change-detection and
  // buffer-memory options, and its private folder for temporary index files.
  virtual const TDataSession& Session() const = 0;
  // Error context of every failure of the index file.
  virtual std::string_view TableName() const = 0;
  virtual std::string_view DatabaseName() const = 0;
  // The table has been written to since it was opened.
  virtual void MarkWrittenTo() = 0;
  virtual bool WrittenToSinceOpen() const = 0;
  // This process holds the table's write lock.
  virtual bool HoldsWriteLock() const = 0;
  // Pages and header are enciphered on disk.
  virtual bool Encrypted() const = 0;
};

class TIndexFileCursor {
 public:
  virtual ~TIndexFileCursor() = default;
  // The index the cursor works on (0 to 32).
  virtual uint8_t ActiveIndex() const = 0;
  // Takes the table's read lock with its change check; when another process changed
  // the table, the cursor drops what it cached, returns to its bookmark and answers
  // true: the page request must start again.
  virtual bool ResyncIfChanged() = 0;
  // The order of two keys of the active index.
  virtual const TKeyOrder& KeyOrder() const = 0;
};

}  // namespace korvel

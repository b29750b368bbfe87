#pragma once
// What the index file asks of the open table that owns it, and of the cursor a page
// request is made for (only the change check of the locking protocol). Both are narrow
// so that the index file can be built and tested before the open table and the cursor
// exist; tests supply their own.

#include <cstdint>
#include <string_view>

#include "engine/storage/TPage.h"
#include "engine/storage/TTableFileOwner.h"

namespace korvel {

// The index file needs nothing of its table beyond what every table file needs.
class TIndexFileOwner : public TTableFileOwner {};

class TIndexFileCursor {
 public:
  virtual ~TIndexFileCursor() = default;
  // Takes the table's read lock with its change check; when another process changed
  // the table, the cursor drops what it cached, returns to its bookmark and answers
  // true: the page request must start again.
  virtual bool ResyncIfChanged() = 0;
};

}  // namespace korvel

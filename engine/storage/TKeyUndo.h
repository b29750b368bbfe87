#pragma once
// The index changes of one append, modify or delete, to be taken back after a
// failure: in the index, `added` (when not empty) went in for `slot`; `removed`
// (when not empty) was there before. The full-text keys of the edit are recorded
// here too; `added` may hold `addedCount` keys of its index one after the other (a
// record's text keys, in the order they went in).

#include <cstdint>
#include <vector>

#include "engine/storage/TDataCursor.h"

namespace korvel {

class TIndexHandle;

struct TDataCursor::TKeyUndo {
  struct Change {
    TIndexHandle* index;
    std::vector<uint8_t> added;
    std::vector<uint8_t> removed;
    int32_t slot;
    size_t addedCount = 1;
  };
  std::vector<Change> changes;
};

}  // namespace korvel

/*
 * Blanks a used record, zeroing all of Data, even past RecordSize.
 */
#include "engine/storage/TRecordStack.h"

#include <algorithm>

namespace korvel {

void TRecordStack::Reset(TRecord& record) {
  record.PinCount = 0;
  record.Dirty = false;
  record.Slot = 0;
  std::fill(record.Data.begin(), record.Data.end(), 0);
}

}  // namespace korvel

// TDataCursor: the deleted-slot keys of a private temporary table's appended records
// put into the index in one pass when the appending ends, instead of one index insert
// per record, and the pass that makes them from the slots of the data file.

#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TIndexHandle.h"

namespace korvel {

void TDataCursor::DeferDeletedKeys() {
  // Another process or cursor never reads a private temporary table, so no one can
  // find its deleted-slot index short of keys before the appending ends.
  deferDeletedKeys_ = open_ && exclusive_ && temporary_ && !IsRemote();
}

void TDataCursor::EndDeferredDeletedKeys() {
  deferDeletedKeys_ = false;
  if (deferredKeysFrom_ == 0) return;
  WhileWriting([this] {
    InsertDeferredDeletedKeys();
    FlushBuffers({.IndexChanged = true});
  });
}

// Within a write already begun: the keys left out so far go in now.
void TDataCursor::InsertDeferredDeletedKeys() {
  if (deferredKeysFrom_ == 0) return;
  const int32_t first = deferredKeysFrom_;
  deferredKeysFrom_ = 0;
  InsertDeletedKeys(first, false);
}

// The deleted-slot keys of the slots from `firstSlot` on, read from the data file;
// with `countLive` the record count is made again from the records not deleted.
void TDataCursor::InsertDeletedKeys(int32_t firstSlot, bool countLive) {
  TIndexHandle& deletedSlots = Handle(kDeletedIndex);
  const int32_t slots = GetSlotCount();
  uint8_t key[kDeletedIndexKeyLength];
  for (int32_t slot = firstSlot; slot <= slots; ++slot) {
    TRecord* record = nullptr;
    while (!DataFile().GetRecord(&files_, slot, record, TReadDirection::Forward, false, true)) {
    }
    const bool deleted = record->Deleted();
    TCursorIndex::BuildDeletedKey(record->Data.data(), key);
    DataFile().ReleaseRecord(record);
    if (countLive && !deleted) IncRecordCount();
    deletedSlots.InsertKey(files_, key, slot);
  }
}

}  // namespace korvel

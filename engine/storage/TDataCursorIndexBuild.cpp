// TDataCursor: indexes built once at the end of a run of appends from their gathered,
// sorted keys, instead of one insertion per appended record. Only the restructure's new
// table does this, while it is its copy's alone: nothing reads its indexes before they
// are built, and a copy that fails throws the table away.

#include <cstring>

#include "engine/base/ByteImage.h"
#include "engine/base/EngineErrors.h"
#include "engine/base/IndexKeys.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TIndexHandle.h"

namespace korvel {

// Every index of the new table is empty when the copy starts. A non-unique index's keys
// end in the record identifier, which the appends keep distinct: no append can meet
// such a key twice; a unique index's keys are checked against those gathered before.
// Room is made for `records` keys.
void TDataCursor::DeferIndexKeys(int32_t records) {
  deferredIndexKeys_.clear();
  for (TIndexHandle* index : RecordIndexes()) {
    if (index->RootPage() != 0) continue;
    auto run = std::make_unique<TIndexKeyRun>(index->Order().Descriptor.KeyLength);
    run->Reserve(static_cast<size_t>(records));
    if (index->RefusesRepeatedKeys()) run->RefuseRepeats(index->Order());
    deferredIndexKeys_.emplace_back(index->Number(), std::move(run));
  }
  // The deleted-slot index keys the records' identifiers, which the copy keeps: one
  // that a record before had is refused as that index would refuse it.
  TIndexHandle& deletedSlots = Handle(kDeletedIndex);
  if (deletedSlots.RootPage() == 0) {
    auto run = std::make_unique<TIndexKeyRun>(kDeletedIndexKeyLength);
    run->Reserve(static_cast<size_t>(records));
    run->RefuseRepeats(deletedSlots.Order());
    deferredIndexKeys_.emplace_back(kDeletedIndex, std::move(run));
  }
  // The text index takes every word of every record, sorted once at the end.
  if (HasTextIndex() && Handle(kTextIndex).RootPage() == 0) {
    deferredIndexKeys_.emplace_back(kTextIndex, std::make_unique<TIndexKeyRun>(kTextIndexKeyLength));
  }
}

const TIndexKeyRun* TDataCursor::DeferredKeysOf(const TIndexHandle& index) const {
  for (const auto& [number, run] : deferredIndexKeys_) {
    if (number == index.Number()) return run.get();
  }
  return nullptr;
}

void TDataCursor::KeepDeferredIndexKeys(const uint8_t* record, int32_t slot) {
  if (deferredIndexKeys_.empty()) return;
  std::vector<uint8_t> key(kKeyBufferSize, 0);
  for (auto& [number, run] : deferredIndexKeys_) {
    if (number == kTextIndex) {
      for (size_t at = 0; at < pendingTextKeys_.size(); at += kTextIndexKeyLength) {
        run->Add(pendingTextKeys_.data() + at, slot);
      }
      pendingTextKeys_.clear();
      continue;
    }
    if (number == kDeletedIndex) {
      TCursorIndex::BuildDeletedKey(record, key.data());
    } else {
      Handle(number).Order().BuildKey(record, key.data());
    }
    run->Add(key.data(), slot);
  }
}

bool TDataCursor::TakeCopiedRecords() {
  copiedKeys_.clear();
  if (!restructureTarget_ || !TakesNoLocks() || IsRemote() || readOnly_ || HasTextIndex() ||
      DataFile().BlobFieldCount() != 0 || !DataFile().CanAppendPending()) {
    return false;
  }
  size_t gathered = 0;
  for (TIndexHandle* index : RecordIndexes()) {
    if (DeferredKeysOf(*index) == nullptr) return false;
    ++gathered;
  }
  if (DeferredKeysOf(Handle(kDeletedIndex)) == nullptr || deferredIndexKeys_.size() != gathered + 1) return false;
  for (const auto& [number, run] : deferredIndexKeys_) {
    TIndexHandle& index = Handle(number);
    copiedKeys_.push_back({&index, number == kDeletedIndex ? std::nullopt : CopiedKeyBuilder(index.Order())});
  }
  return true;
}

// The builder makes the bytes BuildKey makes when it lays the key out as long as the
// index's keys are; a key of the record identifier's field stays with BuildKey.
std::optional<TRecordKeyBuilder> TDataCursor::CopiedKeyBuilder(const TCursorIndex& order) {
  std::vector<TFieldDescriptor> fields;
  for (const TCursorKeyField& field : order.Fields) {
    if (field.AutoIncrement) return std::nullopt;
    fields.emplace_back().Offset = field.Offset;
  }
  TRecordKeyBuilder builder(order.Layout(), fields);
  if (builder.Length() != order.Descriptor.KeyLength || fields.size() != order.Layout().fields.size()) {
    return std::nullopt;
  }
  return builder;
}

// The steps of AppendRecord that such a table takes: no lock (the table is the copy's
// alone), no blob, no text key, no key put into a tree, no undo (nothing changes
// before every check has passed), no flush (the new table is written when it closes).
// The gathered runs come in the order CheckUniqueKeys checks: the record's indexes,
// then the deleted-slot index.
void TDataCursor::AppendCopiedRecord(uint8_t* buffer) {
  ValidateRecord(buffer);
  TDataFile& file = DataFile();
  const int32_t slot = file.NextNewSlot();
  buffer[kRecordOffDeleted] = 0;
  PutU32(buffer + kRecordOffLink, static_cast<uint32_t>(slot));
  for (size_t i = 0; i < deferredIndexKeys_.size(); ++i) {
    const auto& [number, run] = deferredIndexKeys_[i];
    uint8_t* key = run->CheckedKey(kKeyBufferSize);
    TIndexHandle& index = *copiedKeys_[i].Index;
    if (number == kDeletedIndex) {
      TCursorIndex::BuildDeletedKey(buffer, key);
      if (run->HoldsEqual(key)) RaiseIndex(KORVEL_KEYVIOL, index.Name());
    } else {
      if (const std::optional<TRecordKeyBuilder>& builder = copiedKeys_[i].Builder) {
        builder->Build(buffer, key);
      } else {
        index.Order().BuildKey(buffer, key);
      }
      if (index.RefusesRepeatedKeys() && run->HoldsEqual(key)) RaiseIndex(KORVEL_KEYVIOL, index.Name());
    }
  }
  std::memcpy(file.RowToFill(), buffer, physicalRecordSize_);
  file.KeepFilledRow(false);
  const uint32_t identifier = GetU32(buffer + kRecordOffIdentifier);
  if (identifier > file.LastAutoInc()) file.SetLastAutoInc(identifier);
  IncRecordCount();
  for (auto& entry : deferredIndexKeys_) entry.second->AddChecked(slot);
  std::memcpy(record_.data(), buffer, physicalRecordSize_);
}

void TDataCursor::BuildDeferredIndexes() {
  auto deferred = std::move(deferredIndexKeys_);
  deferredIndexKeys_.clear();
  WhileWriting([&] {
    for (auto& [number, run] : deferred) {
      TIndexHandle& index = Handle(number);
      run->Sort(index.Order());
      // Two words of a record may make one text key, which the index holds once.
      if (number == kTextIndex) run->DropRepeats(index.Order());
      index.InsertSortedRun(files_, *run);
      run.reset();  // its memory goes before the next index's build
    }
  });
}

}  // namespace korvel

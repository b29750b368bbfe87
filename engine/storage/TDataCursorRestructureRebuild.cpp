// The restructure that rebuilds indexes in place: the index file is copied to ".IBK"
// first, the changed indexes are emptied and given their new descriptors, and every
// live record's keys go into them again. No record is deleted: a record whose key a
// new unique index already holds ends the rebuild (the data-lost hook hears of it).
// Any stop or error copies ".IBK" back and makes the table reread its index file, so
// that no key is left naming a slot it should not and no index is half built.

#include <vector>

#include "engine/base/EngineErrors.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TIndexFile.h"
#include "engine/storage/TIndexKeyRun.h"
#include "engine/storage/TRestructurePlan.h"

namespace korvel {

void TDataCursor::RebuildIndexes(TRestructurePlan& plan, TDataLossReporter& losses) {
  const TTableCreateParams& definition = plan.Params.Definition;
  const std::vector<TFieldDescriptor> fields = TableFieldDescs();
  SelectIndex(kRecordOrderIndex);
  try {
    BackupIndexFile();
  } catch (...) {
    // A copy cut short is no backup.
    try {
      RestoreIndexFile(true, true);
    } catch (...) {
    }
    throw;
  }
  try {
    const int oldCount = GetSecondaryIndexCount();
    const int newCount = definition.SecondaryCount;
    std::vector<uint8_t> marked;
    for (int i = oldCount; i > newCount; --i) EmptyIndex(static_cast<uint8_t>(i), true);
    const bool recordOrder = PrimaryIndexIsRecordOrder();
    for (int i = 0; i <= newCount; ++i) {
      const TIndexDescriptor& wanted = definition.Indexes[static_cast<size_t>(i)];
      const bool added = i > oldCount;
      const bool changed = i == kPrimaryIndex ? recordOrder != (wanted.FieldCount == 0) ||
                                                    (!recordOrder && IndexNeedsRebuild(GetIndexDesc(i), wanted, fields,
                                                                                       definition.Fields))
                                              : added || IndexNeedsRebuild(GetIndexDesc(i), wanted, fields,
                                                                           definition.Fields);
      if (!changed) continue;
      if (!added) EmptyIndex(static_cast<uint8_t>(i), false);
      if (i == kPrimaryIndex) SetPrimaryRecordOrder(wanted.FieldCount == 0);
      if (i != kPrimaryIndex || wanted.FieldCount > 0) {
        IndexFile().Header.SetIndexDescriptor(i, wanted);
        marked.push_back(static_cast<uint8_t>(i));
      }
    }
    SetSecondaryIndexCount(static_cast<uint8_t>(newCount));
    const bool textMarked = plan.TextParamsChanged || TextIndexNeedsRebuild(definition, fields);
    if (textMarked) {
      EmptyIndex(kTextIndex, false);
      IndexFile().Header.SetTextIndexFields(definition.Indexes[kTextIndex]);
      SetTextIndexParams(&plan.StopWords, plan.SpaceChars, plan.IncludeChars);
    }
    FillRebuiltIndexes(marked, textMarked && definition.Indexes[kTextIndex].FieldCount > 0, losses);
    // The parameters the new text keys were cut with, and the descriptors, are part of
    // the rebuild: a failure writing them still goes back to the old index file.
    SaveTextIndexParams();
    RewriteDescriptors(plan);
  } catch (...) {
    // The parameters replaced above belong to the abandoned index file.
    textParamsChanged_ = textParamsLoaded_ = false;
    RestoreIndexFile(false, true);
    ResetBuffers(false, true);
    throw;
  }
  // The table is rebuilt; a backup that cannot be deleted only stays behind.
  try {
    RestoreIndexFile(true, plan.Params.NoBackup);
  } catch (...) {
  }
}

// Every live record's keys are gathered per index, sorted and put in from each tree's
// right edge. The first key met twice, in slot order, ends the rebuild as a one-by-one
// fill would have: the lowest slot repeating a key, the lowest index at that slot.
void TDataCursor::FillRebuiltIndexes(const std::vector<uint8_t>& marked, bool textMarked,
                                     TDataLossReporter& losses) {
  if (marked.empty() && !textMarked) return;
  const int32_t slots = GetSlotCount();
  int32_t reported = 0;
  std::vector<uint8_t> record;
  std::vector<uint8_t> key(kKeyBufferSize, 0);
  std::vector<TIndexKeyRun> runs;
  for (uint8_t number : marked) {
    runs.emplace_back(Handle(number).Order().Descriptor.KeyLength);
    runs.back().Reserve(static_cast<size_t>(GetTableRecordCount()));
  }
  for (int32_t slot = 1; slot <= slots; ++slot) {
    if (ReadSlot(slot, record)) {
      for (size_t k = 0; k < marked.size(); ++k) {
        Handle(marked[k]).Order().BuildKey(record.data(), key.data());
        runs[k].Add(key.data(), slot);
      }
      if (textMarked) RebuildTextIndexEntries(record.data());
    }
    ReportRestructureProgress(slot, slots, reported);
  }
  int32_t repeatSlot = 0;
  size_t repeating = 0;
  for (size_t k = 0; k < marked.size(); ++k) {
    TIndexHandle& index = Handle(marked[k]);
    runs[k].Sort(index.Order());
    const int32_t slot = index.RefusesRepeatedKeys() ? runs[k].FirstRepeatSlot(index.Order()) : 0;
    if (slot != 0 && (repeatSlot == 0 || slot < repeatSlot)) {
      repeatSlot = slot;
      repeating = k;
    }
  }
  if (repeatSlot != 0) {
    TIndexHandle& index = Handle(marked[repeating]);
    losses.Report(kLossKeyViolation, index.Name());
    RaiseIndex(KORVEL_KEYVIOL, index.Name());
  }
  for (size_t k = 0; k < marked.size(); ++k) Handle(marked[k]).InsertSortedRun(files_, runs[k]);
}

}  // namespace korvel

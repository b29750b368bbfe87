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

void TDataCursor::FillRebuiltIndexes(const std::vector<uint8_t>& marked, bool textMarked,
                                     TDataLossReporter& losses) {
  if (marked.empty() && !textMarked) return;
  const int32_t slots = GetSlotCount();
  int32_t reported = 0;
  std::vector<uint8_t> record;
  std::vector<std::vector<uint8_t>> keys(marked.size(), std::vector<uint8_t>(kKeyBufferSize, 0));
  for (int32_t slot = 1; slot <= slots; ++slot) {
    if (ReadSlot(slot, record)) {
      for (size_t k = 0; k < marked.size(); ++k) {
        TIndexHandle& index = Handle(marked[k]);
        index.Order().BuildKey(record.data(), keys[k].data());
        if (index.IsDuplicate(files_, keys[k].data())) {
          losses.Report(kLossKeyViolation, index.Name());
          RaiseIndex(KORVEL_KEYVIOL, index.Name());
        }
      }
      for (size_t k = 0; k < marked.size(); ++k) Handle(marked[k]).InsertKey(files_, keys[k].data(), slot);
      if (textMarked) RebuildTextIndexEntries(record.data());
    }
    ReportRestructureProgress(slot, slots, reported);
  }
}

}  // namespace korvel

// TDataQuery: the check and the run of UPDATE and DELETE: the joined rows walked as
// a SELECT walks them, the target's current record changed or deleted for every row
// that passes, in the statement's transaction with its interval commits.

#include <functional>

#include "engine/expr/EvaluateExpression.h"
#include "engine/expr/TExpressionEvaluator.h"
#include "engine/sql/TChangeTransaction.h"
#include "engine/sql/TDataQuery.h"
#include "engine/sql/TChangeProgress.h"
#include "engine/storage/TDataCursor.h"

namespace korvel {

void TDataQuery::CheckRowChange() {
  LiveResult = 1;
  OpenSources();
  AllocateSourceBuffers();
  ChainSourceTables();
  if (HasWhere) ExtractJoins();
  SortSourcesByLevel();
  DrivingSource = Sources.front().get();
  PruneJoins();
}

void TDataQuery::CheckUpdate() {
  CheckRowChange();
  ResolveTargetColumns(false);
  CheckValueTypes();
}

// Every value is taken from the joined row as it was read, so that one assignment
// never sees what another wrote (SET a = b, b = a swaps).
void TDataQuery::ChangeTargetRecord(TDataCursor& target, std::vector<uint8_t>& changed) {
  uint8_t* current = DrivingSource->RecordBuffer.data();
  target.CheckResult(target.GetCurrentRecord(current, true));
  try {
    changed.assign(current, current + DrivingSource->RecordBuffer.size());
    const ColumnReader columns = SourceColumns();
    for (size_t i = 0; i < UpdateValues.size(); ++i) {
      ValueHolder value(EvaluateExpression(UpdateValues[i]->Expression, nullptr, this, columns, LanguageId, SortId));
      WriteTargetValue(target, *UpdateFields[i], *value, changed.data(), true);
    }
    target.ModifyRecord(changed.data(), true, false);
  } catch (...) {
    target.CancelRecord();
    ReleaseTargetBlobs(target);
    throw;
  }
  ReleaseTargetBlobs(target);
}

// The blobs written for a record are freed once it is stored or refused: kept open
// they would use up the cursor's blob handles over a long run.
void TDataQuery::ReleaseTargetBlobs(TDataCursor& target) {
  if (ResultHasBlob) target.FreeAllBlobs(true);
}

void TDataQuery::WalkChangedRows(TDataCursor& target, const std::function<void()>& change) {
  PlaceConditions();
  TChangeTransaction transaction(target, CommitIntervalGiven != 0, CommitInterval, CommitFlush != 0);
  RowsAffected = 0;
  int32_t done = 0;
  TChangeProgress progress(target.GetRecordCount(), ProgressPercentStep(),
                           [this](int32_t percent, bool& cancel) { ReportProgress(percent, cancel); });
  bool more = FirstRow();
  while (more && !progress.Cancelled()) {
    progress.Turn();
    if (!RowAccepted()) {
      more = NextRow();
      continue;
    }
    change();
    transaction.RowChanged(++done, RowsAffected);
    more = DrivingSource->NextAfterChange();
  }
  transaction.Finish(done, RowsAffected);
  progress.Finish();
}

// The target is walked in record order: under an index a changed key could bring a
// record round again.
void TDataQuery::RunUpdate() {
  TDataCursor& target = *DrivingSource->Cursor;
  target.SetSuppressAutoInc(NoAutoInc != 0);
  target.SetIndexNumber(kRecordOrderIndex);
  std::vector<uint8_t> changed;
  WalkChangedRows(target, [&] { ChangeTargetRecord(target, changed); });
}

void TDataQuery::RunDelete() {
  TDataCursor& target = *DrivingSource->Cursor;
  WalkChangedRows(target, [&] { target.DeleteRecord(nullptr, false); });
}

}  // namespace korvel

// TDataQuery: the check and the run of DELETE: the joined rows walked as a SELECT
// walks them, the target's current record deleted for every row that passes, in
// the statement's transaction with its interval commits.

#include "engine/sql/TChangeTransaction.h"
#include "engine/sql/TDataQuery.h"
#include "engine/sql/TRowProgress.h"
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

void TDataQuery::RunDelete() {
  TDataCursor& target = *DrivingSource->Cursor;
  DistributeWhere(1);
  DistributeWhere(2);
  TChangeTransaction transaction(target, CommitIntervalGiven != 0, CommitInterval, CommitFlush != 0);
  RowsAffected = 0;
  int32_t done = 0;
  TRowProgress progress(target, ProgressPercentStep(),
                        [this](int32_t percent, bool& cancel) { ReportProgress(percent, cancel); });
  bool more = FirstRow();
  while (more && !progress.Cancelled()) {
    progress.Turn();
    if (!RowAccepted()) {
      more = NextRow();
      continue;
    }
    target.DeleteRecord(nullptr, false);
    transaction.RowChanged(++done, RowsAffected);
    more = DrivingSource->NextAfterChange();
  }
  transaction.Finish(done, RowsAffected);
  progress.Finish();
}

}  // namespace korvel

// TDataQuery: the reads a run holds on its sources: the statement reads taken at the
// change check that starts a run, the reads the joins' look-ups share, and the progress
// report, which gives those back before the caller's handler runs. The run
// (TDataQueryExecute.cpp) and the row producers (TDataQueryRows.cpp and the other runs)
// stand on these.

#include "engine/sql/TDataQuery.h"
#include "engine/sql/TQueryStatement.h"
#include "engine/storage/TDataCursor.h"

namespace korvel {
namespace {

// A run walking at most this many records of its one source keeps the read it took for
// its change check until the walk ends: the records are read under that check instead
// of each read taking the lock and checking again. Longer walks let it go once the
// conditions are placed, so that writers elsewhere are not kept waiting.
constexpr int32_t kHeldWalkRecords = 256;

}  // namespace

// A remote cursor is refreshed instead: the server reads for it.
void TDataQuery::BeginSourceReads() {
  for (auto& table : Sources) {
    if (table->Cursor->IsRemote()) {
      table->Cursor->Refresh();
    } else {
      table->Cursor->BeginRead();
    }
  }
}

bool TDataQuery::WalksFewRecords() const {
  return Sources.size() == 1 && Sources.front()->WalksSlots() &&
         Sources.front()->WalkedRecordCount() <= kHeldWalkRecords;
}

void TDataQuery::EndSourceReads() {
  for (auto& table : Sources) table->Cursor->EndRead();
}

void TDataQuery::ReportProgress(int32_t percent, bool& cancel) {
  if (!Statement->ProgressHandler) return;
  // What the handler does (another process's write, say) must not wait for a read
  // the joins' look-ups share.
  if (HoldsJoinReads) GiveBackJoinReads();
  bool continueRun = true;
  Statement->ProgressHandler(percent, continueRun);
  if (!continueRun) cancel = true;
}

void TDataQuery::GiveBackJoinReads() noexcept {
  for (auto& table : Sources) {
    for (auto& join : table->Joins) {
      try {
        join->GiveBackRead();
      } catch (...) {
        // The lock goes with the table's close at the latest; the run's own outcome
        // is the one the caller hears of.
      }
    }
  }
}

}  // namespace korvel

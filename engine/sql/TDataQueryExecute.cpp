// TDataQuery: the run of a checked query: the previous run undone, the conditions
// bound again, the executor of its kind, the time and the rows.

#include "engine/base/EngineErrors.h"
#include "engine/expr/CheckExpression.h"
#include "engine/sql/SqlErrors.h"
#include "engine/sql/SqlTicks.h"
#include "engine/sql/TDataQuery.h"
#include "engine/sql/TQueryStatement.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"

namespace korvel {
namespace {

// Runs a checked query by its kind and records the rows and the time. Traces of the previous run
// are cleared first, and conditions are checked again only if CheckedConditions does not vouch for
// them. A SELECT either filters the source cursor it returns or refills a separate result while
// TSourceReads holds the reads of the sources. SELECT alone hands a cursor back to the caller.
constexpr std::string_view kWhereContext = "WHERE or JOIN clause";

// A transaction statement refused for the state of the database's transaction.
[[noreturn]] void RaiseTransactionState(const TDataDirectory& database, bool inProgress) {
  const std::string location = database.GetLocation();
  const std::string_view state = inProgress ? "already in progress" : "not in progress";
  RaiseSqlError("Transaction " + std::string(state) + " for database '" + location + "'", location);
}

void CheckCondition(TDataQuery& query, TExpToken* condition) {
  if (condition == nullptr) return;
  CheckExpression(KORVEL_SQLPARSE, "", "", true, true, query.SourceColumnResolver(), &query, nullptr, condition,
                  kWhereContext);
  // Tested after CheckExpression, which has to settle the type of the condition first.
  if (condition->DataType != edtBoolean) RaiseSqlError("WHERE or JOIN clause must be a boolean expression");
}

// The statement reads of the sources, from the change check that starts a materialised
// run until End. A run that fails ends them quietly: its own failure is the one the
// caller hears of.
class TSourceReads {
 public:
  // A constructor that throws gets no destructor call, so reads begun before the failure are ended
  // here and the error is passed on.
  explicit TSourceReads(TDataQuery& query) : query_(query) {
    try {
      query_.BeginSourceReads();
    } catch (...) {
      EndQuietly();
      throw;
    }
  }
  ~TSourceReads() { EndQuietly(); }
  TSourceReads(const TSourceReads&) = delete;
  TSourceReads& operator=(const TSourceReads&) = delete;

  void End() {
    if (ended_) return;
    // Set before the call, so that if EndSourceReads throws, the destructor does not try it a
    // second time.
    ended_ = true;
    query_.EndSourceReads();
  }

 private:
  void EndQuietly() noexcept {
    try {
      End();
    } catch (...) {
      // Nothing is left to undo: the reads count as ended.
    }
  }

  TDataQuery& query_;
  bool ended_ = false;
};

}  // namespace

void TDataQuery::ResetJoins() {
  for (auto& table : Sources) {
    for (auto& join : table->Joins) {
      join->DropFilter();
      join->ForgetBinding();
    }
  }
  for (auto& table : Sources) {
    if (table->CursorOpen() && !table->Cursor->Filters().empty()) table->Cursor->DropFilter(nullptr);
    table->EndSlotWalk();
    table->ClearOwnConditions();
    table->AtEnd = 0;
  }
  // These handles refer to filters that have just been dropped. The second belongs to the result
  // cursor, so it is cleared here only if that is a source; otherwise ExecuteQuery clears it when
  // it drops the result's filters.
  FilterHandles[0] = nullptr;
  if (ResultIsSourceCursor) FilterHandles[1] = nullptr;
  WalkFoundEmptyTable = false;
}

// A SELECT with a separate result calls CheckConditions alone and begins its source reads through
// TSourceReads.
void TDataQuery::BindConditions() {
  CheckConditions();
  RefreshSources();
}

void TDataQuery::CheckConditions() {
  ResetJoins();
  FreeExpression(ResidueConditions[1]);
  WhereLeftOnOneTable = 0;
  const std::vector<TExpToken*>& params = Statement->Params;
  // The reset above happens on every run; just the checking is skipped while parameters and
  // conditions still count as checked.
  if (CheckedConditions.StillChecked(params, WhereCondition, ResidueConditions[0])) return;
  // A check that throws never reaches EndCheck, so it is not recorded as completed.
  CheckedConditions.BeginCheck(params);
  CheckCondition(*this, WhereCondition);
  CheckCondition(*this, ResidueConditions[0]);
  // With a single source there is no join whose condition could need checking.
  if (Sources.size() > 1) {
    for (auto& table : Sources) {
      for (auto& join : table->Joins) CheckCondition(*this, join->Condition);
    }
  }
  const bool single = Sources.size() == 1 && Statement->Queries.size() == 1;
  CheckedConditions.EndCheck(params, WhereCondition, ResidueConditions[0], single);
}

void TDataQuery::ExecuteQuery(TDataCursor*& cursor) {
  // Cleared first, so the caller holds no stale cursor if the run throws or the statement returns
  // no rows.
  cursor = nullptr;
  const uint32_t start = TickCount();
  TDataDirectory& database = *Statement->Database;
  switch (Kind) {
    case skSelect: {
      // A SELECT whose check failed has nothing to run on.
      if (ResultCursor == nullptr) RaiseSqlError("SELECT statement was not prepared");
      if (ResultIsSourceCursor) {
        BindConditions();
        DistributeWhere(2);
      } else {
        CheckConditions();
        // WITH LOCKS holds the reads for the whole run.
        TSourceReads reads(*this);
        if (!ResultCursor->Filters().empty()) ResultCursor->DropFilter(nullptr);
        FilterHandles[1] = nullptr;
        ResultCursor->EmptyTable();
        PlaceConditions();
        // The reads end here, before the rows are produced, unless WITH LOCKS or a walk over few
        // records needs them to last. In the first case the End after the run does nothing.
        if (!WithLocks && !WalksFewRecords()) reads.End();
        if (AggregatesOnly) {
          RunAggregateSelect();
        } else {
          RunSelect();
        }
        reads.End();
        ResultCursor->RefreshToBegin();
      }
      RowsAffected = ResultCursor->GetRecordCount();
      cursor = ResultCursor;
      Executed = 1;
      break;
    }
    case skInsert:
      // The values form has no WHERE to check, so the joins are reset without a call to
      // CheckConditions.
      ResetJoins();
      if (InsertFromSelect) {
        RunInsertSelect();
      } else {
        RunInsertValues();
      }
      break;
    case skUpdate:
      BindConditions();
      RunUpdate();
      break;
    case skDelete:
      BindConditions();
      RunDelete();
      break;
    case skCreateTable:
      ExecuteCreateTable();
      break;
    case skAlterTable:
      ExecuteAlterTable();
      break;
    case skDropTable:
      ExecuteDropTable();
      break;
    case skCreateIndex:
      ExecuteCreateIndex();
      break;
    case skDropIndex:
      ExecuteDropIndex();
      break;
    case skStartTransaction:
      // Starting needs a database outside a transaction, while COMMIT and ROLLBACK need one
      // inside; each is tested before the database is touched.
      if (database.InTransaction()) RaiseTransactionState(database, true);
      database.StartTransaction(false);
      break;
    case skRollback:
      if (!database.InTransaction()) RaiseTransactionState(database, false);
      database.Rollback(false);
      break;
    case skCommit:
      if (!database.InTransaction()) RaiseTransactionState(database, false);
      database.Commit(true, CommitFlush != 0, false);
      break;
    default:
      RaiseSqlError(StatementKindName(Kind) + " statements cannot be run by this engine yet");
  }
  // Reached only when the statement succeeds; one that throws leaves the previous time in place.
  ExecutionTime = SecondsSince(start);
}

}  // namespace korvel

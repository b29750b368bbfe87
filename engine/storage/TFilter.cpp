/*
 * Sets a filter up and keeps its bitmap current. Construction settles whether a callback or an
 * expression decides and, for a local cursor, takes a pooled bitmap and has the cursor optimise
 * the tree. Evaluate then narrows the candidates already in the bitmap, while AddRecord and
 * RemoveRecord adjust single slots without a new evaluation.
 */
#include "engine/storage/TFilter.h"

#include <utility>

#include "engine/base/TRecordsBitmapStack.h"
#include "engine/expr/ExpressionTree.h"
#include "engine/storage/TDataCursor.h"

namespace korvel {

TFilter::TFilter(TDataCursor& cursor, TCallback callback, const TFilterOptions& options, TExpToken* expression,
                 bool ownsExpression)
    : cursor_(cursor),
      ownsExpression_(ownsExpression),
      callbackOwner_(options.CallbackOwner),
      callback_(std::move(callback)),
      records_(cursor.IsRemote() ? nullptr : AcquireRecordsBitmap()),
      runAfterOthers_(options.RunAfterOthers),
      countKeys_(options.CountKeys),
      useEstimates_(options.UseEstimates) {
  // An expression given along with a callback wins: the filter is then not a callback filter.
  if (callback_ && expression == nullptr) {
    isCallback_ = true;
    return;
  }
  expression_ = expression;
  // A remote cursor's server filters and optimises; its reply gives the level.
  if (cursor.IsRemote()) return;
  // Estimates only pay for the statement's own source tables.
  const bool estimates = options.UseEstimates && cursor.StatementSource() && !cursor.StatementResult();
  // Stored so that UseEstimates() reports what the optimiser was told, not what was asked.
  useEstimates_ = estimates;
  level_ = cursor.OptimizeFilter(expression_, estimates, options.CountKeys);
}

TFilter::~TFilter() {
  FreeExpression();
  ReleaseRecordsBitmap(records_);
  active_ = false;
  level_ = 0;
}

void TFilter::FreeExpression() {
  // Qualified because the member of the same name hides the free function.
  if (ownsExpression_) korvel::FreeExpression(expression_);
  expression_ = nullptr;
}

// The new tree falls under the ownership flag set at construction.
void TFilter::ReplaceExpression(TExpToken* expression) {
  FreeExpression();
  expression_ = expression;
  useEstimates_ = countKeys_ = false;
  if (!cursor_.IsRemote()) level_ = cursor_.OptimizeFilter(expression_, false, false);
}

void TFilter::Evaluate() {
  if (isCallback_) {
    level_ = 0;
    cursor_.EvaluateFilterOverRecords(*records_, nullptr, true, *this);
    return;
  }
  EvaluateNode(*records_, expression_, false);
}

void TFilter::AddRecord(int32_t slot, const uint8_t* record) {
  // A slot past the end grows the bitmap first: slot 12 extends one of 10 records to 12.
  if (records_->RecordCount() < slot) records_->SetRecordCount(slot);
  records_->IncludeRecord(slot);
  if (!cursor_.EvaluateFilterRecord(*this, expression_, true, record, slot)) records_->ExcludeRecord(slot);
}

void TFilter::RemoveRecord(int32_t slot) {
  if (slot <= records_->RecordCount()) records_->ExcludeRecord(slot);
}

}  // namespace korvel

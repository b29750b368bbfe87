// TDataQuery: INSERT ... SELECT: the SELECT's result columns as the values, and the
// run that appends one target record per row of the SELECT, in the statement's
// transaction with its interval commits.

#include <algorithm>

#include "engine/expr/EvaluateExpression.h"
#include "engine/expr/ExpTokenBuilders.h"
#include "engine/expr/ExpTokenCodes.h"
#include "engine/expr/TExpressionEvaluator.h"
#include "engine/sql/TChangeTransaction.h"
#include "engine/sql/TDataQuery.h"
#include "engine/sql/TQueryStatement.h"
#include "engine/sql/TChangeProgress.h"
#include "engine/storage/TDataCursor.h"

namespace korvel {

bool TDataQuery::IsInsertSource() const {
  const TDataQuery* master = Statement->MasterQuery;
  return master != nullptr && master != this && master->InsertFromSelect && master->InsertSource == this;
}

// A live SELECT hands its cursor over as it walks; over the table being appended to
// it would meet the new records and never end, so such a SELECT is copied into a
// result table before the first append. The target is opened here, ahead of its own
// check, to tell whether it is one of the SELECT's tables.
bool TDataQuery::ReadsInsertTarget() {
  TDataQuery& insert = *Statement->MasterQuery;
  TSourceTable& target = *insert.Sources.front();
  if (!target.CursorOpen()) insert.OpenSources();
  return std::any_of(Sources.begin(), Sources.end(),
                     [&](const auto& table) { return table->Cursor->Table() == target.Cursor->Table(); });
}

void TDataQuery::CheckInsertSelect() {
  LiveResult = 1;
  if (!Sources.front()->CursorOpen()) OpenSources();  // else opened by the SELECT's check
  AllocateSourceBuffers();
  DrivingSource = Sources.front().get();
  ValuesFromSelect();
  ResolveTargetColumns(true);
}

// A live SELECT's values are read from its source row: the column itself, or a copy
// of the column's expression. A materialised one's are references to its result
// columns.
void TDataQuery::ValuesFromSelect() {
  const TDataQuery& source = *InsertSource;
  UpdateValues.clear();
  for (const auto& field : source.ResultFields) {
    auto value = std::make_unique<TUpdateValue>(this);
    value->ExpressionText = field->ExpressionText;
    if (source.ResultLive && field->IsExpression) {
      value->Expression = CloneExpressionTree(field->Expression);
    } else {
      ExpressionHolder column = NewExpToken(ekColumn, eoNone, field->DisplayName);
      column->ColumnName = field->DisplayName;
      column->CorrelationName = field->TableAlias;
      if (source.ResultLive) {
        column->SourceTable = field->SourceTable;
        column->FieldNumber = static_cast<uint16_t>(field->SourceFieldNumber);
      } else {
        column->FieldNumber = static_cast<uint16_t>(field->ResultFieldNumber);
      }
      column->DataType = field->ResultType;
      column->SubType = field->ResultSubType;
      column->DataSize = field->ResultSize;
      column->Scale = field->ResultScale;
      value->Expression = column.release();
    }
    UpdateValues.push_back(std::move(value));
  }
}

// The values of one row of the SELECT's result, read into `row`.
ColumnReader TDataQuery::InsertSourceColumns(uint8_t* row) {
  TDataQuery& source = *InsertSource;
  if (source.ResultLive) return source.SourceColumns();
  return [&source, row](const void*, TExpToken& column) { source.ResultColumnValue(row, column); };
}

void TDataQuery::AppendSelectedRow(TDataCursor& target, uint8_t* record, const ColumnReader& columns) {
  try {
    target.InitRecord(record);
    for (size_t i = 0; i < UpdateValues.size(); ++i) {
      ValueHolder value(EvaluateExpression(UpdateValues[i]->Expression, nullptr, this, columns, LanguageId, SortId));
      WriteTargetValue(target, *UpdateFields[i], *value, record, false);
    }
    target.AppendRecord(record, false);
  } catch (...) {
    ReleaseTargetBlobs(target);
    throw;
  }
  ReleaseTargetBlobs(target);
}

void TDataQuery::RunInsertSelect() {
  TDataQuery& source = *InsertSource;
  TDataCursor& selected = *source.ResultCursor;
  TDataCursor& target = *DrivingSource->Cursor;
  // A live SELECT reads its rows into its source's buffer, where its columns are
  // found.
  std::vector<uint8_t> materialisedRow;
  uint8_t* row = nullptr;
  if (source.ResultLive) {
    source.DrivingSource->RecordBuffer.assign(selected.RecordBufferSize(), 0);
    row = source.DrivingSource->RecordBuffer.data();
  } else {
    materialisedRow.assign(selected.RecordBufferSize(), 0);
    row = materialisedRow.data();
  }
  target.SetSuppressAutoInc(NoAutoInc != 0);
  TChangeTransaction transaction(target, CommitIntervalGiven != 0, CommitInterval, CommitFlush != 0);
  RowsAffected = 0;
  int32_t done = 0;
  selected.SetToBegin();
  TChangeProgress progress(selected.GetRecordCount(), ProgressPercentStep(),
                           [this](int32_t percent, bool& cancel) { ReportProgress(percent, cancel); });
  const ColumnReader columns = InsertSourceColumns(row);
  uint8_t* record = DrivingSource->RecordBuffer.data();
  while (!progress.Cancelled() && selected.GetNextRecord(row) == 0) {
    progress.Turn();
    AppendSelectedRow(target, record, columns);
    transaction.RowChanged(++done, RowsAffected);
  }
  transaction.Finish(done, RowsAffected);
  progress.Finish();
}

}  // namespace korvel

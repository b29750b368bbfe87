// TDataQuery: the check of a parsed query at prepare time: its sources opened, the
// names resolved, the joins planned and the kind of result decided (the source
// cursor itself, or a result table the rows are copied into).

#include <algorithm>

#include "engine/base/EngineRelease.h"
#include "engine/sql/SqlErrors.h"
#include "engine/sql/TDataQuery.h"
#include "engine/sql/TQueryStatement.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataTable.h"

namespace korvel {

void TDataQuery::CheckQuery() {
  if (Kind >= skCreateTable && Kind <= skDropIndex) {
    CreateResultCursor();
    return;
  }
  if (Kind == skInsert) {
    if (InsertFromSelect) {
      CheckInsertSelect();
    } else {
      CheckInsertValues();
    }
    return;
  }
  if (Kind == skUpdate) {
    CheckUpdate();
    return;
  }
  if (Kind == skDelete) {
    CheckRowChange();
    return;
  }
  if (Kind != skSelect) return;  // the other kinds are checked when they run
  if (Distinct && HasGroupBy) Distinct = 0;
  OpenSources();
  if (LiveResult && IsInsertSource() && ReadsInsertTarget()) LiveResult = 0;
  CheckSelectList();
  if (!HasGroupBy) {
    if (HasHaving) RaiseSqlError("A GROUP BY clause must exist in order to use the HAVING clause");
    if (IsAggregateOnly()) {
      AggregatesOnly = 1;
      HasGroupBy = 1;
    }
  }
  CountStarFastPath = IsCountStarOnly() ? 1 : 0;
  CheckUnionColumns();
  if (LiveResult) FindOrderByIndex();
  if (CanBeLive()) {
    if (HasWhere) ExtractJoins();
    SortSourcesByLevel();
    ResultSource = DrivingSource;
    TDataCursor& cursor = *ResultSource->Cursor;
    cursor.SetStatementResult(true);
    cursor.Table()->Retain();
    SetLiveFieldDescs();
    cursor.SetIndexNumber(LiveIndexNumber);
    ResultCursor = &cursor;
    ResultIsSourceCursor = 1;
    ResultLive = 1;
    return;
  }
  LiveResult = 0;
  AllocateSourceBuffers();
  ChainSourceTables();
  if (HasWhere) ExtractJoins();
  if (HasHaving) CheckHaving();
  SortSourcesByLevel();
  PruneJoins();
  CheckJoinTree();
  if (HasOrderBy) CheckOrderBy();
  if (HasGroupBy && !AggregatesOnly) {
    CheckGroupBy();
  } else if (Distinct) {
    CheckDistinct();
  }
  CreateResultCursor();
  CreateResultTable();
}

void TDataQuery::OpenSources() {
  uint16_t level = 1;
  for (auto& table : Sources) {
    table->JoinLevel = level++;
    table->Open(LiveResult != 0);
  }
  if (Sources.empty()) return;
  TDataCursor& first = *Sources.front()->Cursor;
  if (!LanguageGiven) LanguageId = first.LanguageId();
  if (!SortGiven) SortId = first.SortId();
}

void TDataQuery::AllocateSourceBuffers() {
  for (auto& table : Sources) table->AllocRecordBuffer();
}

// Another process's or cursor's changes since the last run are taken in; a table that
// did not change keeps its view, which would be built again over all of its records.
void TDataQuery::RefreshSources() {
  for (auto& table : Sources) {
    TDataCursor& cursor = *table->Cursor;
    if (cursor.IsRemote()) {
      cursor.Refresh();
      continue;
    }
    cursor.LockForRead();
    cursor.UnlockRead();
  }
}

// A TOP or a row limit asks for a counted result, which only a result table gives.
bool TDataQuery::CanBeLive() const {
  if (!LiveResult || !TargetTable.empty() || InMemory || Distinct || Sources.size() != 1) return false;
  if (HasGroupBy || AggregatesOnly || HasHaving || HasBlobExpressionColumn) return false;
  if (TopCount >= 0 || MaxRowCount >= 0) return false;
  if (HasOrderBy && !OrderByIndexed) return false;
  for (const auto& field : ResultFields) {
    if (field->AggregateKind != rakNone) return false;
    if (SubSelect && field->IsExpression) return false;
  }
  if (this == Statement->MasterQuery) return Statement->Queries.size() == 1;
  return !HasUnion;
}

void TDataQuery::FindOrderByIndex() {
  TDataCursor& cursor = *Sources.front()->Cursor;
  TIndexDescriptor order;
  order.Name = "___Internal___" + std::to_string(cursor.GetSecondaryIndexCount() + 1);
  bool allDescending = !OrderByFields.empty();
  bool stringKey = false;
  uint8_t count = 0;
  for (const auto& item : OrderByFields) {
    const TResultField* field = nullptr;
    if (item->ColumnNumber != 0 || item->ColumnName.empty()) {
      if (item->ColumnNumber < 1 || item->ColumnNumber > static_cast<int16_t>(ResultFields.size())) {
        RaiseSqlError("Invalid column number '" + std::to_string(item->ColumnNumber) + "'" +
                      " specified in ORDER BY clause");
      }
      field = ResultFields[static_cast<size_t>(item->ColumnNumber - 1)].get();
    } else {
      int16_t number = 0;
      field = FindResultColumn(false, item->ColumnName, number, item->TableAlias);
      if (field == nullptr) {
        RaiseSqlError("Invalid column name '" + item->ColumnName + "'" + " or table correlation name " + "'" +
                      item->TableAlias + "'" + " specified in ORDER BY clause");
      }
    }
    if (field->IsExpression) {
      OrderByExpressionColumn = 1;
      return;
    }
    if (count < kMaxIndexKeyFields) {
      order.FieldNumbers[count] = static_cast<uint16_t>(field->SourceFieldNumber);
      order.FieldDescending[count] = item->Descending;
      ++count;
    }
    if (!item->Descending) allDescending = false;
    if (field->ResultType == edtString) stringKey = true;
  }
  order.FieldCount = count;
  order.Descending = allDescending;
  order.CaseInsensitive = OrderByNoCase != 0;
  if (!HasOrderBy || Distinct || Sources.size() > 1 || HasGroupBy || AggregatesOnly || HasHaving ||
      !TargetTable.empty() || InMemory) {
    return;
  }
  // A temporary index is lost on a shared table when another process writes, so it
  // never keeps a live result in order.
  for (int number = 0; number <= cursor.GetSecondaryIndexCount(); ++number) {
    const TIndexDescriptor index = cursor.GetIndexDesc(number);
    if (!index.Temporary && IndexMatchesOrder(order, index, stringKey)) {
      LiveIndexNumber = static_cast<uint8_t>(number);
      OrderByIndexed = 1;
      return;
    }
  }
}

bool TDataQuery::IndexMatchesOrder(const TIndexDescriptor& order, const TIndexDescriptor& index,
                                   bool stringKey) const {
  if (index.Descending != order.Descending) return false;
  if (stringKey && index.CaseInsensitive != order.CaseInsensitive) return false;
  if (index.FieldCount < order.FieldCount) return false;
  for (uint8_t i = 0; i < order.FieldCount && i < kMaxIndexKeyFields; ++i) {
    if (index.FieldNumbers[i] != order.FieldNumbers[i]) return false;
    if ((index.FieldDescending[i] != 0) != (order.FieldDescending[i] != 0)) return false;
  }
  return true;
}

}  // namespace korvel

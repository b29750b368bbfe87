// TDataQuery: the rows of a materialised SELECT put into their final form by sorting
// the result table in place: DISTINCT drops equal records, GROUP BY folds them into
// one per group (aggregates, averages and HAVING as the sort's callbacks), ORDER BY
// sorts, and TOP and the row limit cut.

#include <algorithm>

#include "engine/sql/TDataQuery.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TTableSortOptions.h"

namespace korvel {
namespace {

// The smaller of two limits, -1 meaning none.
int32_t SmallerLimit(int32_t a, int32_t b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return std::min(a, b);
}

}  // namespace

void TDataQuery::SortResult() {
  TDataCursor& result = *ResultCursor;
  // A UNION master cuts its rows after the merge.
  const int32_t limit = HasUnion ? -1 : SmallerLimit(TopCount, MaxRowCount);
  const int32_t groupLimit = (!HasOrderBy || OrderByIsGroupOrder) ? limit : -1;
  const auto keyOf = [&](int16_t number) {
    TFieldDescriptor key = result.GetFieldDesc(number);
    key.Descending = 0;
    return key;
  };
  if (HasGroupBy && !AggregatesOnly) {
    std::vector<TFieldDescriptor> keys;
    for (const auto& item : GroupByFields) keys.push_back(keyOf(item->ColumnNumber));
    TTableSortOptions options;
    options.RowLimit = groupLimit;
    options.Grouping = true;
    options.Context = this;
    options.Group = [](void* context, int mode, uint8_t* rowA, uint8_t* rowB) {
      static_cast<TDataQuery*>(context)->CombineAggregateRow(mode, rowA, rowB);
    };
    if (HasAvg) {
      options.Finish = [](void* context, uint8_t* row) { static_cast<TDataQuery*>(context)->FinishAverages(row); };
    }
    if (HavingPresent) {
      options.Filter = [](void* context, uint8_t* row) { return static_cast<TDataQuery*>(context)->HavingAccepts(row); };
    }
    PrepareAggregateSteps();
    FirstAggregateCall = 1;
    result.SortTable(keys, options);
  } else if (Distinct) {
    std::vector<TFieldDescriptor> keys;
    for (const auto& field : ResultFields) keys.push_back(keyOf(field->ResultFieldNumber));
    TTableSortOptions options;
    options.RowLimit = groupLimit;
    options.Distinct = true;
    result.SortTable(keys, options);
  }
  if (UnionChild == nullptr && !UnionMember) ApplyOrderBy();
}

void TDataQuery::ApplyOrderBy() {
  TDataCursor& result = *ResultCursor;
  const int32_t limit = SmallerLimit(TopCount, MaxRowCount);
  if (HasOrderBy && !OrderByIsGroupOrder) {
    // A statement run again sorts by the same fields: a descriptor is copied only when
    // the result's field would key differently.
    OrderKeys.resize(OrderByFields.size());
    for (size_t i = 0; i < OrderByFields.size(); ++i) {
      const TFieldDescriptor& field = result.GetFieldDesc(OrderByFields[i]->ColumnNumber);
      if (!OrderKeys[i].KeysAlike(field)) OrderKeys[i] = field;
      OrderKeys[i].Descending = OrderByFields[i]->Descending;
    }
    TTableSortOptions options;
    options.RowLimit = limit;
    options.CaseInsensitive = OrderByNoCase != 0;
    result.SortTable(OrderKeys, options);
  }
  // A UNION master's limits apply to the merged rows, sorted or not.
  if (HasUnion && limit >= 0) {
    result.Refresh();
    while (result.GetRecordCount() > limit) {
      result.MoveToLast();
      result.DeleteRecord(nullptr, false);
    }
  }
}

}  // namespace korvel

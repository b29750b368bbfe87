// TDataQuery: the parts after UNION appended to this query's result, chains merged
// from their end, duplicates dropped unless UNION ALL.

#include <algorithm>

#include "engine/sql/SqlTicks.h"
#include "engine/sql/TDataQuery.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TTableSortOptions.h"

namespace korvel {

void TDataQuery::MergeUnionResults() {
  if (UnionChild == nullptr) return;
  const uint32_t start = TickCount();
  // The child first takes in its own child, so a chain is merged from its end. For {1} UNION ALL
  // {1, 1} UNION {2}, the last two parts become {1, 2}, and the first then holds {1, 1, 2}.
  UnionChild->MergeUnionResults();
  TDataCursor& target = *ResultCursor;
  TDataCursor& source = *UnionChild->ResultCursor;
  std::vector<uint8_t> record(target.RecordBufferSize(), 0);
  std::vector<uint8_t> child(source.RecordBufferSize(), 0);
  // Columns are matched by number and copied without conversion, so the child must have the same
  // columns in the same layout.
  const int columns = static_cast<int>(ResultFields.size());
  source.SetToBegin();
  while (source.GetNextRecord(child.data()) == 0) {
    target.InitRecord(record.data());
    for (int field = 1; field <= columns; ++field) {
      const TFieldDescriptor& from = source.GetFieldDesc(field);
      if (from.FieldType == edtBlob) {
        // A zero byte at the blob's offset marks it as absent, and the new record keeps what
        // InitRecord put there.
        if (child[from.Offset] == 0) continue;
        const std::string bytes = source.ReadBlobValue(field, child.data(), false);
        target.CheckResult(target.OpenBlob(field, record.data(), false, nullptr, false, false, 2));
        if (!bytes.empty()) {
          target.CheckResult(target.PutBlob(field, record.data(), false, static_cast<int32_t>(bytes.size()),
                                            reinterpret_cast<const uint8_t*>(bytes.data()), 0));
        }
        continue;
      }
      std::vector<uint8_t> value(std::max<size_t>(from.PhysicalSize, 8) + 8, 0);
      bool isNull = false;
      source.GetFieldData(field, child.data(), isNull, value.data());
      target.SetFieldData(field, record.data(), false, false, isNull ? nullptr : value.data());
    }
    target.AppendRecord(record.data(), false);
  }
  // Runs once all the child's records are in, so it also drops repeats within either part.
  RemoveUnionDuplicates();
  target.Refresh();
  target.SetToBegin();
  ExecutionTime += SecondsSince(start);
}

void TDataQuery::RemoveUnionDuplicates() {
  if (UnionAll) return;
  TDataCursor& result = *ResultCursor;
  std::vector<TFieldDescriptor> keys;
  for (const auto& field : ResultFields) {
    TFieldDescriptor key = result.GetFieldDesc(field->ResultFieldNumber);
    // The keys are copies, so clearing Descending leaves the result's own columns as they are. All
    // result columns are keys, so only records equal in every one count as duplicates.
    key.Descending = 0;
    keys.push_back(key);
  }
  TTableSortOptions options;
  options.Distinct = true;
  result.SortTable(keys, options);
}

}  // namespace korvel

// TDataQuery: producing the rows of a materialised SELECT: the nested-loop walk over
// the join tree, the two conditions tested on every joined row, and each joined row
// copied into a result record (plain columns, aggregate contributions, expression
// columns, blobs).

#include <algorithm>
#include <cstring>

#include "engine/expr/EvaluateExpression.h"
#include "engine/expr/ExpressionValues.h"
#include "engine/expr/TExpressionEvaluator.h"
#include "engine/sql/SqlErrors.h"
#include "engine/sql/TDataQuery.h"
#include "engine/sql/TGroupFold.h"
#include "engine/sql/TQueryStatement.h"
#include "engine/sql/TRowProgress.h"
#include "engine/storage/TDataCursor.h"
#include "platform/text/Gbk.h"

namespace korvel {

void AggregateContribution(uint8_t kind, uint8_t type, uint8_t* value);

namespace {

// A result value holds at most 250 bytes and its terminating zero.
constexpr size_t kResultValueLimit = 250;

// The source field of a COUNT(*) column: none.
const TFieldDescriptor& NoSourceField() {
  static const TFieldDescriptor none;
  return none;
}

// Calls `use` with the descriptor of the cursor's table field `n`: read where the cursor
// keeps it, or else looked up (a restructure's target; a field out of range raises).
template <typename Use>
void WithTableField(const TDataCursor& cursor, int n, Use&& use) {
  if (const TFieldDescriptor* field = cursor.TableFieldInPlace(n)) {
    use(*field);
  } else {
    use(cursor.GetTableFieldDesc(n));
  }
}

// The bytes of a non-blob value, a text cut on a GBK character edge.
std::vector<uint8_t> ResultValueBytes(const TExpToken& value) {
  std::vector<uint8_t> bytes(kResultValueLimit + 16, 0);
  size_t size = std::min<size_t>(static_cast<size_t>(std::max(value.DataSize, 0)), kResultValueLimit);
  size = std::min<size_t>(size, value.Value.size());
  if (value.DataType == edtString) {
    const auto* text = reinterpret_cast<const char*>(value.Value.data());
    const size_t length = strnlen(text, size);
    size_t at = 0;
    while (at < length) {
      const size_t width = platform::IsGbkLeadByte(static_cast<unsigned char>(text[at])) ? 2 : 1;
      if (at + width > length) break;
      at += width;
    }
    size = at;
  }
  std::memcpy(bytes.data(), value.Value.data(), size);
  return bytes;
}

// Writes a blob value into a result record's blob field.
void PutResultBlob(TDataCursor& result, int field, uint8_t* record, std::string_view bytes) {
  result.CheckResult(result.OpenBlob(field, record, false, nullptr, false, false, 2));
  if (!bytes.empty()) {
    result.CheckResult(result.PutBlob(field, record, false, static_cast<int32_t>(bytes.size()),
                                      reinterpret_cast<const uint8_t*>(bytes.data()), 0));
  }
}

// A plain column whose stored value means the same in the result: the field writer
// reads no more than the field's size from a value, so the source record's bytes serve
// as the value without a zero-padded copy. Auto-increment fields keep their value
// elsewhere in the record and are left to the general copy.
bool IsDirectCopy(const TResultField& field, const TFieldDescriptor& source, const TFieldDescriptor& target) {
  return !field.CountStar && field.AggregateKind == rakNone && source.FieldType != edtBlob &&
         !source.IsAutoIncrement() && !target.IsAutoIncrement() && source.FieldType == target.FieldType &&
         source.PhysicalSize == target.PhysicalSize;
}

}  // namespace

bool TDataQuery::FirstRow() { return DrivingSource->First(tjWhere); }

bool TDataQuery::NextRow() { return DrivingSource->Next(); }

void TDataQuery::SourceColumnValue(TExpToken& column) {
  auto* table = static_cast<TSourceTable*>(column.SourceTable);
  if (table == nullptr || !table->CursorOpen() || table->RecordBuffer.empty() || column.FieldNumber == 0) {
    column.IsNull = 1;
    return;
  }
  WithTableField(*table->Cursor, column.FieldNumber, [&](const TFieldDescriptor& field) {
    if (table->AtEnd && field.IsAutoIncrement()) {
      column.IsNull = 1;
      return;
    }
    // Reading a blob goes on through the table's other files and, for a remote table,
    // requests: its descriptor goes as a copy that nothing done on the way can move.
    if (field.FieldType == edtBlob) {
      table->Cursor->FieldValueToNode(TFieldDescriptor(field), table->RecordBuffer.data(), column);
    } else {
      table->Cursor->FieldValueToNode(field, table->RecordBuffer.data(), column);
    }
  });
}

void TDataQuery::ResultColumnValue(const uint8_t* record, TExpToken& column) {
  const TFieldDescriptor field = ResultCursor->GetFieldDesc(column.FieldNumber);
  ResultCursor->FieldValueToNode(field, const_cast<uint8_t*>(record), column);
}

ColumnReader TDataQuery::SourceColumns() {
  return [this](const void*, TExpToken& column) { SourceColumnValue(column); };
}

TFilterTruth TDataQuery::SourceTruth(const TExpToken* condition) {
  return FilterRecordTruth(condition, nullptr, this, SourceColumns(), LanguageId, SortId);
}

bool TDataQuery::RowAccepted() {
  if (ResidueConditions[0] != nullptr && SourceTruth(ResidueConditions[0]) != TFilterTruth::True) return false;
  if (ResidueConditions[1] != nullptr && SourceTruth(ResidueConditions[1]) != TFilterTruth::True) return false;
  return true;
}

// The source fields' descriptors stay as they are for the length of a run: looking them
// up once spares every row a copy of each, and so does the result field's. A plain
// column of the same type and size as its source takes the source's bytes where they
// lie, by a move planned here. A source descriptor is read where the source cursor
// keeps it; only where it has to be looked up (a restructure's target) is it copied.
void TDataQuery::PrepareColumnCopies() {
  ColumnCopies.clear();
  ColumnMoves.clear();
  size_t room = 8;
  const auto plan = [&](const TResultField& field, const TFieldDescriptor& source) {
    const TFieldDescriptor& target = ResultCursor->GetFieldDesc(field.ResultFieldNumber);
    room = std::max<size_t>(room, source.PhysicalSize);
    // A direct column keeps only where its bytes lie: its descriptor is not copied.
    if (IsDirectCopy(field, source, target)) {
      ColumnMoves.push_back(PlanColumnMove(field, source, target));
    } else {
      ColumnCopies.push_back({&field, source, &target});
    }
  };
  for (const auto& column : ResultFields) {
    const TResultField& field = *column;
    if (field.IsExpression) continue;
    if (field.CountStar) {
      plan(field, NoSourceField());
    } else {
      WithTableField(*field.SourceTable->Cursor, field.SourceFieldNumber,
                     [&](const TFieldDescriptor& source) { plan(field, source); });
    }
  }
  if (ColumnValue.size() != room + 8) ColumnValue.assign(room + 8, 0);
}

TDataQuery::TColumnMove TDataQuery::PlanColumnMove(const TResultField& field, const TFieldDescriptor& source,
                                                   const TFieldDescriptor& target) {
  TColumnMove move;
  move.SourceRecord = &field.SourceTable->RecordBuffer;
  move.Target = &target;
  move.From = source.Offset;
  move.To = target.Offset;
  move.Size = target.PhysicalSize;
  if (TDataCursor::StoresValueAsItComes(target)) {
    move.Kind = TMoveKind::AsItComes;
  } else if (TDataCursor::StoresTextAsItComes(target)) {
    move.Kind = TMoveKind::Text;
  }
  return move;
}

void TDataQuery::PutResultValue(const TColumnCopy& copy, uint8_t* record, const uint8_t* value) {
  ResultCursor->WriteFieldValue(*copy.Target, record, false, false, value);
}

// A source value with its null flag 0 is NULL whatever its bytes.
void TDataQuery::MoveSourceColumns(uint8_t* record) {
  for (const TColumnMove& move : ColumnMoves) {
    const uint8_t* stored = move.SourceRecord->data() + move.From;
    const uint8_t* value = stored[0] == 0 ? nullptr : stored + 1;
    uint8_t* target = record + move.To;
    // A NULL text is stored as any NULL value is.
    if (move.Kind == TMoveKind::AsItComes || (move.Kind == TMoveKind::Text && value == nullptr)) {
      TDataCursor::StoreValueAsItComes(target, value, move.Size);
      continue;
    }
    if (move.Kind == TMoveKind::Text &&
        TDataCursor::StoreTextAsItComes(target, reinterpret_cast<const char*>(value), *move.Target)) {
      continue;
    }
    ResultCursor->WriteFieldValue(*move.Target, record, false, false, value);
  }
}

// The columns no move takes: the values are written as they are.
void TDataQuery::CopySourceColumns(uint8_t* record) {
  for (const TColumnCopy& copy : ColumnCopies) {
    const TResultField& field = *copy.Field;
    TSourceTable& table = *field.SourceTable;
    const TFieldDescriptor& source = copy.Source;
    if (field.CountStar) {
      uint8_t one[4] = {1, 0, 0, 0};
      PutResultValue(copy, record, one);
      continue;
    }
    if (source.FieldType == edtBlob && field.AggregateKind == rakNone) {
      if (table.AtEnd || table.RecordBuffer[source.Offset] == 0) continue;
      const std::string bytes =
          table.Cursor->ReadBlobValue(field.SourceFieldNumber, table.RecordBuffer.data(), true);
      PutResultBlob(*ResultCursor, field.ResultFieldNumber, record, bytes);
      continue;
    }
    uint8_t* value = ColumnValue.data();
    std::memset(value, 0, std::max<size_t>(source.PhysicalSize, 8) + 8);
    bool isNull = false;
    table.Cursor->ReadFieldValue(source, table.RecordBuffer.data(), isNull, value);
    if (source.IsAutoIncrement() && table.AtEnd) isNull = true;
    if (isNull) {
      PutResultValue(copy, record, nullptr);
      continue;
    }
    AggregateContribution(field.AggregateKind, source.FieldType, value);
    PutResultValue(copy, record, value);
  }
}

void TDataQuery::EvaluateColumns(uint8_t* record) {
  const ColumnReader columns = SourceColumns();
  for (const auto& column : ResultFields) {
    const TResultField& field = *column;
    if (!field.IsExpression || field.Expression == nullptr) continue;
    const TExpToken* tree = field.AggregateKind != rakNone ? field.Expression->GetArgument(0) : field.Expression;
    if (tree == nullptr) continue;
    ValueHolder value(EvaluateExpression(tree, nullptr, this, columns, LanguageId, SortId));
    const int resultField = field.ResultFieldNumber;
    if (value->IsNull) {
      ResultCursor->SetFieldData(resultField, record, false, false, nullptr);
      continue;
    }
    if (field.ResultType == edtBlob) {
      std::string_view bytes = ValueText(*value);
      if (value->DataType != edtString && value->SubType != edsMemo) {
        bytes = std::string_view(reinterpret_cast<const char*>(value->Value.data()),
                                 static_cast<size_t>(std::max(value->DataSize, 0)));
      }
      PutResultBlob(*ResultCursor, resultField, record, bytes);
      continue;
    }
    std::vector<uint8_t> bytes = ResultValueBytes(*value);
    AggregateContribution(field.AggregateKind, value->DataType, bytes.data());
    ResultCursor->SetFieldData(resultField, record, false, false, bytes.data());
  }
}

namespace {

// The joins' look-ups share reads over runs of owner rows while the rows are made;
// WITH LOCKS holds every read for the whole run already. The reads are given back when
// the rows are made or the run fails.
class TSharedJoinReads {
 public:
  explicit TSharedJoinReads(TDataQuery& query) : query_(query) {
    query_.HoldsJoinReads = !query_.WithLocks && query_.Sources.size() > 1;
  }
  ~TSharedJoinReads() { End(); }
  TSharedJoinReads(const TSharedJoinReads&) = delete;
  TSharedJoinReads& operator=(const TSharedJoinReads&) = delete;
  void End() noexcept {
    if (!query_.HoldsJoinReads) return;
    query_.HoldsJoinReads = false;
    query_.GiveBackJoinReads();
  }

 private:
  TDataQuery& query_;
};

}  // namespace

void TDataQuery::RunSelect() {
  TRowProgress progress(*DrivingSource, ProgressPercentStep(),
                        [this](int32_t percent, bool& cancel) { ReportProgress(percent, cancel); });
  const bool sortFollows = HasGroupBy || AggregatesOnly || Distinct || HasOrderBy;
  // The row limit stops the walk only when nothing is sorted after it; a sort takes
  // it as its row limit, a UNION master after the merge.
  const int32_t walkLimit = (!sortFollows && !HasUnion) ? MaxRowCount : -1;
  const int32_t topLimit = (!sortFollows && !HasUnion) ? TopCount : -1;
  std::vector<uint8_t> record(ResultCursor->RecordBufferSize(), 0);
  int32_t produced = 0;
  // The blobs read from the sources and those written into the result record are
  // done with once the record is appended; kept open they would use up the cursors'
  // blob handles over a long result.
  const auto releaseBlobs = [this] {
    if (!ResultHasBlob) return;
    for (auto& table : Sources) table->Cursor->FreeAllBlobs(true);
    ResultCursor->FreeAllBlobs(true);
  };
  // A temporary result table gets its deleted-slot keys in one pass after the rows, a
  // statement's result only once something looks at them (none at all when a sort
  // follows, which makes them anew from the sorted slots).
  ResultCursor->DeferDeletedKeys();
  PrepareColumnCopies();
  PrepareAggregateSteps();
  const std::unique_ptr<TGroupFold> fold = NewGroupFold();
  // Rows that are not folded may be made where the result keeps them.
  const bool inPlace = fold == nullptr && ResultCursor->TakesRowsInPlace();
  try {
    TSharedJoinReads joinReads(*this);
    for (bool more = FirstRow(); more && !progress.Cancelled(); more = NextRow()) {
      progress.Turn();
      if (RowAccepted()) {
        if ((walkLimit >= 0 && produced >= walkLimit) || (topLimit >= 0 && produced >= topLimit)) break;
        if (inPlace) {
          MakeResultRecord(ResultCursor->RowInPlace());
          ResultCursor->KeepRowInPlace();
        } else {
          MakeResultRecord(record.data());
          FoldOrAppend(fold.get(), record.data());
        }
        ++produced;
      }
      releaseBlobs();
    }
    joinReads.End();
    ResultCursor->EndRowsInPlace();
    AppendFoldedGroups(fold.get());
    SortResult();
  } catch (...) {
    releaseBlobs();
    EndDeferredResultKeys();
    throw;
  }
  ResultCursor->EndDeferredDeletedKeys();
  progress.Finish();
}

// After a failure the result table must still be whole for the next run, with the rows
// made so far counted; a failure here cannot be reported better than the one that is
// raised.
void TDataQuery::EndDeferredResultKeys() {
  try {
    ResultCursor->EndRowsInPlace();
    ResultCursor->EndDeferredDeletedKeys();
  } catch (...) {
  }
}

// The result's computed fields, should it have any, follow from the whole row once.
void TDataQuery::MakeResultRecord(uint8_t* record) {
  ResultCursor->InitRecord(record);
  MoveSourceColumns(record);
  if (!ColumnCopies.empty()) CopySourceColumns(record);
  ResultCursor->ComputeFields(record);
  if (HasExpressionColumns) EvaluateColumns(record);
  if (HasAvg) SetAverageCounts(record);
}

}  // namespace korvel

// TDataQuery: aggregate values: what one row contributes, how a contribution is
// combined into a group's accumulator, averages finished from their hidden counts,
// HAVING over a finished group, and the one-row result of an aggregate-only SELECT.

#include <cmath>
#include <cstring>

#include "engine/base/ByteImage.h"
#include "engine/base/EngineBcd.h"
#include "engine/base/EngineNumbers.h"
#include "engine/sql/TDataQuery.h"
#include "engine/sql/TQueryStatement.h"
#include "engine/sql/TRowProgress.h"
#include "engine/storage/TDataCursor.h"

namespace korvel {
namespace {

// Work room for one stored value (the widest non-text value and a BCD).
constexpr size_t kValueRoom = 64;

bool IsThirtyTwoBit(uint8_t type) { return type == edtInteger || type == edtDate || type == edtTime; }
bool IsDouble(uint8_t type) { return type == edtFloat || type == edtTimeStamp; }

template <typename T>
void KeepExtreme(uint8_t kind, uint8_t* accumulator, const uint8_t* value) {
  const T a = GetLittleEndian<T>(accumulator);
  const T b = GetLittleEndian<T>(value);
  PutLittleEndian<T>(accumulator, kind == rakMin ? SmallerOf(a, b) : LargerOf(a, b));
}

}  // namespace

// What one row puts into an aggregate column: SUM and RUNSUM widen small integers and
// words to 32 bits and integers to 64 bits, AVG turns whole numbers into doubles,
// COUNT puts 1. `value` has room for the widest of these.
void AggregateContribution(uint8_t kind, uint8_t type, uint8_t* value) {
  switch (kind) {
    case rakSum:
    case rakRunSum:
      if (type == edtSmallInt) PutI32(value, GetLittleEndian<int16_t>(value));
      if (type == edtWord) PutI32(value, GetU16(value));
      if (type == edtInteger) PutI64(value, GetI32(value));
      break;
    case rakAvg:
      if (type == edtSmallInt) PutDouble(value, GetLittleEndian<int16_t>(value));
      if (type == edtWord) PutDouble(value, GetU16(value));
      if (type == edtInteger) PutDouble(value, GetI32(value));
      if (type == edtLargeInt) PutDouble(value, static_cast<double>(GetI64(value)));
      break;
    case rakCount: PutI32(value, 1); break;
    default: break;
  }
}

// Combines `value` into the accumulator of a column of `type` (the result type).
void CombineAggregateValue(uint8_t kind, uint8_t type, bool accumulatorNull, uint8_t* accumulator,
                           const uint8_t* value, uint8_t scale) {
  if (accumulatorNull && kind != rakCount) {
    std::memcpy(accumulator, value, kValueRoom / 2);
    return;
  }
  switch (kind) {
    case rakSum:
    case rakRunSum:
    case rakAvg:
      if (IsThirtyTwoBit(type)) {
        PutU32(accumulator, GetU32(accumulator) + GetU32(value));
      } else if (type == edtLargeInt) {
        PutU64(accumulator, GetU64(accumulator) + GetU64(value));
      } else if (IsDouble(type)) {
        PutDouble(accumulator, GetDouble(accumulator) + GetDouble(value));
      } else if (type == edtBCD) {
        const Currency sum = BCDToCurrency(accumulator) + BCDToCurrency(value);
        CurrencyToBCD(scale, RoundCurrency(scale, sum), accumulator);
      }
      break;
    case rakMin:
    case rakMax:
      switch (type) {
        case edtDate:
        case edtInteger:
        case edtTime: KeepExtreme<int32_t>(kind, accumulator, value); break;
        case edtSmallInt: KeepExtreme<int16_t>(kind, accumulator, value); break;
        case edtWord: KeepExtreme<uint16_t>(kind, accumulator, value); break;
        case edtFloat:
        case edtTimeStamp: KeepExtreme<double>(kind, accumulator, value); break;
        case edtLargeInt: KeepExtreme<int64_t>(kind, accumulator, value); break;
        case edtBCD: {
          const Currency a = BCDToCurrency(accumulator);
          const Currency b = BCDToCurrency(value);
          if ((kind == rakMin && b < a) || (kind == rakMax && b > a)) std::memcpy(accumulator, value, kValueRoom / 2);
          break;
        }
        default: break;
      }
      break;
    case rakCount: PutI32(accumulator, (accumulatorNull ? 0 : GetI32(accumulator)) + 1); break;
    default: break;
  }
}

namespace {

struct TAggregateValue {
  bool isNull = true;
  uint8_t bytes[kValueRoom] = {};
};

TAggregateValue ReadValue(const TDataCursor& cursor, const TFieldDescriptor& field, const uint8_t* record) {
  TAggregateValue value;
  cursor.ReadFieldValue(field, record, value.isNull, value.bytes);
  return value;
}

int32_t CountOf(const TDataCursor& cursor, const TFieldDescriptor& field, const uint8_t* record) {
  const TAggregateValue count = ReadValue(cursor, field, record);
  return count.isNull ? 0 : GetI32(count.bytes);
}

void AddToCount(const TDataCursor& cursor, const TFieldDescriptor& field, uint8_t* record, int32_t amount) {
  uint8_t bytes[4];
  PutI32(bytes, CountOf(cursor, field, record) + amount);
  cursor.WriteFieldValue(field, record, false, false, bytes);
}

// A field whose bytes are its value of `type` as they are combined: stored, and of
// the type the combining reads.
bool IsPlainValue(const TFieldDescriptor& field, uint8_t type) {
  return field.IsStored() && field.FieldType == type;
}

}  // namespace

// The result table has no computed fields, so the values are read and written through
// the descriptors alone; a column whose field holds its value as a plain number of its
// result type is added in place by a routine chosen here.
void TDataQuery::PrepareAggregateSteps() {
  AggregateSteps.clear();
  for (const auto& column : ResultFields) {
    const TResultField& field = *column;
    if (field.AggregateKind == rakNone) continue;
    TAggregateStep step;
    step.Field = &field;
    step.Value = ResultCursor->GetFieldDesc(field.ResultFieldNumber);
    if (IsPlainValue(step.Value, field.ResultType)) {
      step.Combine = PlanAggregateCombine(field.AggregateKind, field.ResultType, step.Value.PhysicalSize);
    }
    if (field.AggregateKind == rakAvg) {
      step.Count = ResultCursor->GetFieldDesc(field.AvgCountFieldNumber);
      step.PlainCount = IsPlainValue(step.Count, edtInteger) && step.Count.PhysicalSize == 4;
    }
    AggregateSteps.push_back(std::move(step));
  }
}

void TDataQuery::CombineAggregateRow(int start, const uint8_t* other, uint8_t* accumulator) {
  for (const TAggregateStep& step : AggregateSteps) {
    const TResultField& field = *step.Field;
    if (start == 0 || (field.AggregateKind == rakRunSum && !FirstAggregateCall)) {
      CombineAggregateStep(step, other, accumulator);
      continue;
    }
    const TDataCursor& result = *ResultCursor;
    TAggregateValue acc = ReadValue(result, step.Value, accumulator);
    if (field.AggregateKind == rakCount && acc.isNull) {
      PutI32(acc.bytes, 0);
      result.WriteFieldValue(step.Value, accumulator, false, false, acc.bytes);
    }
  }
  FirstAggregateCall = 0;
}

// Adds the value of one aggregate column of row `other` into the accumulator row.
void TDataQuery::CombineAggregateStep(const TAggregateStep& step, const uint8_t* other, uint8_t* accumulator) const {
  const TResultField& field = *step.Field;
  const TDataCursor& result = *ResultCursor;
  if (step.Combine != nullptr) {
    const size_t at = step.Value.Offset;
    if (other[at] != 0) step.Combine(accumulator + at, other + at);
  } else {
    TAggregateValue acc = ReadValue(result, step.Value, accumulator);
    const TAggregateValue entering = ReadValue(result, step.Value, other);
    if (!entering.isNull) {
      CombineAggregateValue(field.AggregateKind, field.ResultType, acc.isNull, acc.bytes, entering.bytes,
                            field.ResultScale);
      result.WriteFieldValue(step.Value, accumulator, false, false, acc.bytes);
    }
  }
  if (field.AggregateKind != rakAvg) return;
  if (step.PlainCount) {
    AddAverageCount(accumulator + step.Count.Offset, other + step.Count.Offset);
  } else {
    AddToCount(result, step.Count, accumulator, CountOf(result, step.Count, other));
  }
}

// Every row carries the count of values its averages hold, so that a group row folded
// from many rows and a row of one source row combine alike.
void TDataQuery::SetAverageCounts(uint8_t* record) const {
  const TDataCursor& result = *ResultCursor;
  for (const TAggregateStep& step : AggregateSteps) {
    if (step.Field->AggregateKind != rakAvg) continue;
    bool isNull = false;
    result.ReadFieldValue(step.Value, record, isNull, nullptr);
    uint8_t bytes[4];
    PutI32(bytes, isNull ? 0 : 1);
    result.WriteFieldValue(step.Count, record, false, false, bytes);
  }
}

void TDataQuery::FinishAverages(uint8_t* record) {
  const TDataCursor& result = *ResultCursor;
  for (const TAggregateStep& step : AggregateSteps) {
    const TResultField& field = *step.Field;
    if (field.AggregateKind != rakAvg) continue;
    const int32_t count = CountOf(result, step.Count, record);
    TAggregateValue sum = ReadValue(result, step.Value, record);
    uint8_t bytes[kValueRoom] = {};
    if (IsThirtyTwoBit(field.ResultType)) {
      PutI32(bytes, count == 0 ? 0 : static_cast<int32_t>(GetI32(sum.bytes) / count));
    } else if (field.ResultType == edtBCD) {
      const double average =
          count == 0 ? 0.0 : static_cast<double>(BCDToCurrency(sum.bytes)) / kCurrencyOne / count;
      const double rounded = std::nearbyint(average * kCurrencyOne);
      CurrencyToBCD(field.ResultScale, RoundCurrency(field.ResultScale, static_cast<Currency>(rounded)), bytes);
    } else {
      PutDouble(bytes, count == 0 ? 0.0 : GetDouble(sum.bytes) / count);
    }
    result.WriteFieldValue(step.Value, record, false, false, bytes);
  }
}

bool TDataQuery::HavingAccepts(uint8_t* record) {
  const ColumnReader columns = [this, record](const void*, TExpToken& column) { ResultColumnValue(record, column); };
  return FilterRecordTruth(HavingCondition, record, this, columns, LanguageId, SortId) == TFilterTruth::True;
}

void TDataQuery::RunAggregateSelect() {
  TDataCursor& result = *ResultCursor;
  std::vector<uint8_t> accumulator(result.RecordBufferSize(), 0);
  bool cancel = false;
  if (CountStarFastPath) {
    result.InitRecord(accumulator.data());
    uint8_t bytes[4];
    PutI32(bytes, DrivingSource->Cursor->GetRecordCount());
    result.SetFieldData(ResultFields.front()->ResultFieldNumber, accumulator.data(), false, false, bytes);
    ReportProgress(100, cancel);
    result.AppendRecord(accumulator.data(), false);
    return;
  }
  TRowProgress progress(*DrivingSource, ProgressPercentStep(),
                        [this](int32_t percent, bool& stop) { ReportProgress(percent, stop); });
  std::vector<uint8_t> row(result.RecordBufferSize(), 0);
  result.ClearRecordBuffer(accumulator.data());
  PrepareColumnCopies();
  PrepareAggregateSteps();
  FirstAggregateCall = 1;
  bool any = false;
  for (bool more = FirstRow(); more && !progress.Cancelled(); more = NextRow()) {
    progress.Turn();
    if (!RowAccepted()) continue;
    MakeResultRecord(row.data());
    if (!any) {
      accumulator = row;
      CombineAggregateRow(1, accumulator.data(), accumulator.data());
      any = true;
    } else {
      CombineAggregateRow(0, row.data(), accumulator.data());
    }
  }
  // No row: every column NULL, but a count of nothing is 0, as a started group's.
  if (!any) {
    for (const auto& field : ResultFields) {
      if (field->AggregateKind != rakCount) continue;
      uint8_t zero[4] = {};
      result.SetFieldData(field->ResultFieldNumber, accumulator.data(), false, false, zero);
    }
  }
  if (HasAvg) FinishAverages(accumulator.data());
  result.AppendRecord(accumulator.data(), false);
  progress.Finish();
}

}  // namespace korvel

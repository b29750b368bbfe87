// TDataQuery: writing one evaluated value into a target column of the record being
// appended or changed: NULL, a blob written whole, or a value converted to the
// column's type.

#include <algorithm>
#include <cstring>

#include "engine/expr/ConvertFieldData.h"
#include "engine/expr/EvaluateExpression.h"
#include "engine/expr/TExpressionEvaluator.h"
#include "engine/expr/ExpressionValues.h"
#include "engine/sql/SqlErrors.h"
#include "engine/sql/TDataQuery.h"
#include "engine/storage/TDataCursor.h"

namespace korvel {
namespace {

// Staying below 256 lets the length fit the one byte that ConvertFieldData takes.
constexpr size_t kValueCopyLimit = 251;
// The conversion works in place, so the buffer is larger than the longest copied value to leave
// room for a longer result.
constexpr size_t kConversionRoom = 512;

// The result is a view into the value and lasts only as long as it does. For other than text, a
// negative DataSize counts as 0 and the length never passes the bytes held.
std::string_view BlobBytes(const TExpToken& value) {
  if (value.DataType == edtString || value.SubType == edsMemo) return ValueText(value);
  const size_t size = std::min(static_cast<size_t>(std::max(value.DataSize, 0)), value.Value.size());
  return {reinterpret_cast<const char*>(value.Value.data()), size};
}

}  // namespace

void TDataQuery::WriteTargetValue(TDataCursor& target, const TUpdateField& column, const TExpToken& value,
                                  uint8_t* record, bool update) {
  const TFieldDescriptor& field = column.TargetField;
  const int number = field.FieldNo;
  // Tested before the blob branch, so a NULL never opens a blob.
  if (value.IsNull) {
    target.SetFieldData(number, record, false, false, nullptr);
    return;
  }
  if (field.FieldType == edtBlob) {
    target.CheckResult(target.OpenBlob(number, record, false, nullptr, false, false, 2));
    // An UPDATE must cut the old blob to nothing first, or a shorter new value would leave the old
    // tail behind it. An empty value then ends as an empty blob.
    if (update) target.CheckResult(target.TruncateBlob(number, record, false, 0));
    const std::string_view bytes = BlobBytes(value);
    if (!bytes.empty()) {
      target.CheckResult(target.PutBlob(number, record, false, static_cast<int32_t>(bytes.size()),
                                        reinterpret_cast<const uint8_t*>(bytes.data()), 0));
    }
    return;
  }
  std::vector<uint8_t> buffer(kConversionRoom, 0);
  // A value of 300 bytes is cut to 251 here before any conversion.
  const size_t size = std::min({static_cast<size_t>(std::max(value.DataSize, 0)), value.Value.size(), kValueCopyLimit});
  std::memcpy(buffer.data(), value.Value.data(), size);
  // A value that already has the column's type skips the conversion, and its bytes go in as
  // copied.
  if (value.DataType != field.FieldType &&
      !ConvertFieldData(value.DataType, static_cast<uint8_t>(std::min<size_t>(size, 255)), value.Scale,
                        field.FieldType, field.Size, field.Scale, buffer.data())) {
    RaiseSqlError("Type mismatch between column " + field.Name + " and constant value " + std::string(ValueText(value)) +
                  (update ? " in UPDATE statement" : " in INSERT statement"));
  }
  target.SetFieldData(number, record, false, false, buffer.data());
}

void TDataQuery::RunInsertValues() {
  TSourceTable& table = *DrivingSource;
  TDataCursor& target = *table.Cursor;
  target.SetSuppressAutoInc(NoAutoInc != 0);
  RowsAffected = 0;
  uint8_t* record = table.RecordBuffer.data();
  // The record is initialised before any value is written, so columns that the INSERT does not
  // name keep their initial contents.
  target.InitRecord(record);
  const ColumnReader noColumns = [](const void*, TExpToken&) {};
  for (size_t i = 0; i < UpdateValues.size(); ++i) {
    ValueHolder value(EvaluateExpression(UpdateValues[i]->Expression, nullptr, this, noColumns, LanguageId, SortId));
    WriteTargetValue(target, *UpdateFields[i], *value, record, false);
  }
  target.AppendRecord(record, false);
  // Counted only after the append returns, so an error raised on the way leaves the count at 0.
  RowsAffected = 1;
}

}  // namespace korvel

// Computed fields: result columns of a live SQL result that hold an expression over
// the record instead of stored bytes. They lie behind the physical record in the
// cursor's buffers and are evaluated whenever a record is read or a field written.

#include <algorithm>
#include <cstring>

#include "engine/base/EngineErrors.h"
#include "engine/expr/EvaluateExpression.h"
#include "engine/expr/ExpressionValues.h"
#include "engine/expr/TExpressionEvaluator.h"
#include "engine/storage/TDataCursor.h"

namespace korvel {
namespace {

// A stored value of a non-blob field: at most its 250 bytes and a terminating zero.
constexpr size_t kComputedValueLimit = 250;

}  // namespace

const TExpToken* TDataCursor::ComputedExpression(const TFieldDescriptor& field) const {
  const uint32_t handle = field.ExpressionHandle;
  if (field.Computed == 0 || handle == 0 || handle > computedExpressions_.size()) return nullptr;
  return computedExpressions_[handle - 1].get();
}

std::vector<const TExpToken*> TDataCursor::ComputedExpressions() const {
  std::vector<const TExpToken*> trees;
  for (const TFieldDescriptor& field : fields_) trees.push_back(ComputedExpression(field));
  return trees;
}

void TDataCursor::EvaluateComputedFields(uint8_t* buffer) {
  const ColumnReader columns = [this, buffer](const void*, TExpToken& column) { ComputedFieldValue(buffer, column); };
  for (const TFieldDescriptor& field : fields_) {
    const TExpToken* tree = ComputedExpression(field);
    if (tree == nullptr) continue;
    ValueHolder value(EvaluateExpression(tree, buffer, &filterLinks_, columns, LanguageId(), SortId()));
    if (value->IsNull) {
      WriteFieldValue(field, buffer, false, true, nullptr);
      continue;
    }
    // The field's slot holds its physical size; a longer value (a string cut to the
    // column size) must not run past it.
    std::vector<uint8_t> bytes(std::max<size_t>(kComputedValueLimit + 1, field.PhysicalSize + 1), 0);
    const size_t size = std::min<size_t>(static_cast<size_t>(std::max(value->DataSize, 0)), kComputedValueLimit);
    std::memcpy(bytes.data(), value->Value.data(), std::min<size_t>(size, value->Value.size()));
    WriteFieldValue(field, buffer, false, true, bytes.data());
  }
}

void TDataCursor::ComputedFieldValue(uint8_t* buffer, TExpToken& column) {
  if (computingGuard_) return;
  computingGuard_ = true;
  try {
    FieldValueToNode(FindTableFieldDescByNumber(column.FieldNumber), buffer, column);
  } catch (...) {
    computingGuard_ = false;
    throw;
  }
  computingGuard_ = false;
}

void TDataCursor::FieldValueToNode(const TFieldDescriptor& field, uint8_t* buffer, TExpToken& column) {
  bool isNull = false;
  if (field.FieldType == edtBlob) {
    isNull = buffer[field.Offset] == 0;
    SetValueText(column, isNull ? std::string() : ReadBlobValue(field.FieldNo, buffer, true));
    if (field.SubType != edsMemo && !isNull) column.SetDataSize(column.DataSize - 1);
  } else {
    std::vector<uint8_t> value(std::max<size_t>(field.PhysicalSize, 4) + 1, 0);
    ReadFieldValue(field, buffer, isNull, value.data());
    const size_t size = field.IsAutoIncrement() ? 4 : field.PhysicalSize;
    column.SetDataSize(static_cast<int32_t>(std::max<size_t>(size, 1) + 1));
    std::fill(column.Value.begin(), column.Value.end(), 0);
    std::memcpy(column.Value.data(), value.data(), size);
    if (field.FieldType == edtString) {
      column.SetDataSize(static_cast<int32_t>(strnlen(reinterpret_cast<const char*>(value.data()), size)) + 1);
    } else {
      column.SetDataSize(static_cast<int32_t>(size));
    }
  }
  column.IsNull = isNull ? 1 : 0;
}

std::string TDataCursor::ReadBlobValue(int field, uint8_t* buffer, bool tableNumbering) {
  int32_t size = 0;
  CheckResult(OpenBlob(field, buffer, false, &size, false, tableNumbering, 1));
  std::string bytes(static_cast<size_t>(std::max(size, 0)), '\0');
  int32_t read = 0;
  const int32_t code =
      bytes.empty() ? 0
                    : GetBlob(field, buffer, tableNumbering, read, size, reinterpret_cast<uint8_t*>(bytes.data()), 0);
  FreeBlob(field, buffer, 0, tableNumbering);
  CheckResult(code);
  bytes.resize(static_cast<size_t>(std::clamp(read, 0, size)));
  return bytes;
}

}  // namespace korvel

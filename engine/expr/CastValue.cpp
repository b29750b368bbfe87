#include <algorithm>
#include <cstring>

#include "engine/expr/ConvertFieldData.h"
#include "engine/expr/EvaluateExpression.h"
#include "engine/expr/ExpressionValues.h"
#include "engine/expr/StoredValueForms.h"

namespace korvel {

// The value of CAST, IF, IFNULL and COALESCE in the type their node was given.
void CastValue(TExpToken& result, const TExpToken& value) {
  if (value.IsNull) {
    SetNullValue(result);
    return;
  }
  result.IsNull = 0;
  int32_t valueBytes = std::clamp(value.DataSize, 0, value.ValueCapacity());
  if (value.DataType == edtBlob || result.DataType == edtBlob) {
    if (result.DataType != edtString) {
      result.SetDataSize(valueBytes);
      if (result.ValueCapacity() < valueBytes) ResizeBuffer(valueBytes, kExpValueBlock, result.Value);
      std::copy(value.Value.begin(), value.Value.begin() + valueBytes, result.Value.begin());
      return;
    }
    int32_t count = std::min(valueBytes, result.DataSize);
    std::copy(value.Value.begin(), value.Value.begin() + count, result.Value.begin());
    if (result.DataSize > 0) result.Value[static_cast<size_t>(result.DataSize - 1)] = 0;
    return;
  }
  uint8_t buffer[kFieldValueRoom] = {};
  std::copy(value.Value.begin(), value.Value.begin() + std::min(valueBytes, kFieldValueRoom), buffer);
  auto byteSize = [](int32_t size) { return static_cast<uint8_t>(std::clamp(size, 0, 255)); };
  // A refused conversion leaves the target's failure value in the buffer.
  ConvertFieldData(value.DataType, byteSize(value.DataSize), value.Scale, result.DataType, byteSize(result.DataSize),
                   result.Scale, buffer);
  int32_t count = std::clamp(result.DataSize, 0, kFieldValueRoom);
  if (result.ValueCapacity() < count) ResizeBuffer(count, kExpValueBlock, result.Value);
  std::copy(buffer, buffer + count, result.Value.begin());
  if (result.DataType == edtString && count > 0) result.Value[static_cast<size_t>(count - 1)] = 0;
}

}  // namespace korvel

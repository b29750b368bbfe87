#include <algorithm>
#include <cstring>

#include "engine/expr/ConvertFieldData.h"
#include "engine/expr/ExpTokenBuilders.h"
#include "engine/expr/EvaluateExpression.h"
#include "engine/expr/ExpressionValues.h"
#include "engine/expr/StoredValueForms.h"

namespace korvel {
namespace {

// A text result takes as much of `text` as its own size holds with the ending zero;
// a two-byte character that the end would halve is dropped whole, never left as a
// lone lead byte.
void StoreTextWithinSize(TExpToken& result, std::string_view text) {
  if (result.DataSize < 1) return;
  if (result.ValueCapacity() < result.DataSize) ResizeBuffer(result.DataSize, kExpValueBlock, result.Value);
  std::string_view kept = CutGbkText(text.substr(0, text.find('\0')), static_cast<size_t>(result.DataSize - 1));
  std::fill(result.Value.begin(), result.Value.begin() + result.DataSize, 0);
  std::copy(kept.begin(), kept.end(), result.Value.begin());
}

}  // namespace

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
    StoreTextWithinSize(result, std::string_view(reinterpret_cast<const char*>(value.Value.data()),
                                                 static_cast<size_t>(valueBytes)));
    return;
  }
  uint8_t buffer[kFieldValueRoom] = {};
  std::copy(value.Value.begin(), value.Value.begin() + std::min(valueBytes, kFieldValueRoom), buffer);
  auto byteSize = [](int32_t size) { return static_cast<uint8_t>(std::clamp(size, 0, 255)); };
  // A refused conversion leaves the target's failure value in the buffer.
  ConvertFieldData(value.DataType, byteSize(value.DataSize), value.Scale, result.DataType, byteSize(result.DataSize),
                   result.Scale, buffer);
  if (result.DataType == edtString) {
    StoreTextWithinSize(result, std::string_view(reinterpret_cast<const char*>(buffer), kFieldValueRoom));
    return;
  }
  int32_t count = std::clamp(result.DataSize, 0, kFieldValueRoom);
  if (result.ValueCapacity() < count) ResizeBuffer(count, kExpValueBlock, result.Value);
  std::copy(buffer, buffer + count, result.Value.begin());
}

}  // namespace korvel

/*
 * Evaluates a constant expression and, where its numeric type differs from that of the operand it
 * is compared with, rewrites the result in that operand's type. KeepsEvaluatedType decides whether
 * a conversion happens at all. The conversion runs on local buffers, so the node changes only
 * after ConvertNumericValue has succeeded; a value that does not fit raises a convert error
 * instead. The caller owns the node that comes back.
 */
#include "engine/expr/PrepareExpression.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/errors/EConvertError.h"
#include "engine/expr/ConvertFieldData.h"
#include "engine/expr/ConvertNumericValue.h"
#include "engine/expr/ExpressionTree.h"
#include "engine/expr/StoredValueForms.h"

namespace korvel {

namespace {

// The evaluated value, at most 251 bytes, in a buffer of the full room.
void CopyValue(const TExpToken& node, uint8_t* buffer) {
  std::memset(buffer, 0, kFieldValueRoom);
  std::memcpy(buffer, node.Value.data(), std::min<size_t>(node.Value.size(), kFieldValueRoom));
}

[[noreturn]] void RaiseOutOfRange(const TExpToken& value) {
  uint8_t text[kFieldValueRoom];
  CopyValue(value, text);
  // The conversion works in place: text holds the stored value before the call and its printable
  // form after it.
  ConvertFieldData(value.DataType, static_cast<uint8_t>(std::min(value.DataSize, 255)), value.Scale, edtString,
                   kFieldValueRoom - 1, 0, text);
  platform::RaiseConvertError("'%s' is out of range for the type it is compared with", {reinterpret_cast<char*>(text)});
}

}  // namespace

// Two operands of the same type count as settled even when their scales differ, so the constant
// then keeps its own Scale.
bool KeepsEvaluatedType(const TExpToken& value, const TExpToken& other) {
  return value.IsNull || value.DataType == edtString || value.DataType == other.DataType ||
         !IsNumericValuePair(value.DataType, other.DataType);
}

TExpToken* EvaluateConstantAs(const TExpToken& other, const TExpToken& expression, const ConstantEvaluator& evaluate) {
  ExpressionHolder result(evaluate(expression));
  if (KeepsEvaluatedType(*result, other)) return result.release();
  uint8_t source[kFieldValueRoom];
  uint8_t converted[kFieldValueRoom] = {};
  CopyValue(*result, source);
  if (!ConvertNumericValue(result->DataType, source, other.DataType, other.Scale, converted))
    RaiseOutOfRange(*result);

  // A column operand may carry size 0 (only strings and bytes have a declared size);
  // the constant always keeps room for its stored form.
  result->SetDataSize(std::max<int32_t>(other.DataSize, StoredValueSize(other.DataType)));
  // The new form may be shorter than the old one, for example 4 bytes after 8, so the buffer is
  // cleared first to leave no old bytes behind it.
  std::fill(result->Value.begin(), result->Value.end(), 0);
  std::memcpy(result->Value.data(), converted, StoredValueSize(other.DataType));
  result->DataType = other.DataType;
  result->SubType = other.SubType;
  result->Scale = other.Scale;
  return result.release();
}

}  // namespace korvel

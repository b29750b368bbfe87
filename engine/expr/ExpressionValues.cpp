/*
 * Moves typed values in and out of a node's Value buffer, with DataType choosing the width and
 * sign. Number readers test the buffer's capacity first and give zero when it is too short, while
 * writers make room before they store. Currency is the common form for exact decimals: BCD nodes
 * are unpacked into it and packed again from it, and whole numbers are scaled up to it.
 * Conversions that would leave the currency or timestamp range raise an arithmetic error instead
 * of returning a wrong number.
 */
#include "engine/expr/ExpressionValues.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/errors/EConvertError.h"
#include "engine/base/EngineBcd.h"
#include "engine/base/EngineDates.h"
#include "engine/expr/EvaluateExpression.h"
#include "engine/expr/StoredValueForms.h"

namespace korvel {
namespace {

template <typename T>
T Read(const TExpToken& node) {
  if (node.ValueCapacity() < static_cast<int32_t>(sizeof(T))) return T{};
  return ReadStoredValue<T>(node.Value.data());
}

template <typename T>
void Write(TExpToken& node, T value) {
  if (node.ValueCapacity() < static_cast<int32_t>(sizeof(T))) ResizeBuffer(sizeof(T), kExpValueBlock, node.Value);
  WriteStoredValue<T>(node.Value.data(), value);
}

}  // namespace

std::string_view ValueText(const TExpToken& node) {
  const char* bytes = reinterpret_cast<const char*>(node.Value.data());
  size_t limit = static_cast<size_t>(node.ValueCapacity());
  // Blobs other than memos may hold zero bytes, so DataSize bounds them; a negative size counts as
  // 0.
  if (node.DataType == edtBlob && node.SubType != edsMemo) {
    return std::string_view(bytes, std::min<size_t>(limit, static_cast<size_t>(std::max(node.DataSize, 0))));
  }
  const void* zero = std::memchr(bytes, 0, limit);
  return std::string_view(bytes, zero != nullptr ? static_cast<const char*>(zero) - bytes : limit);
}

std::string_view SearchedValueText(const TExpToken& node) {
  if (node.DataType != edtBlob || node.SubType != edsMemo) return ValueText(node);
  // DataSize counts the closing zero byte, so a memo of size 6 gives 5 bytes; sizes 0 and 1 both
  // give an empty view.
  const int32_t length = std::min(std::max(node.DataSize - 1, 0), node.ValueCapacity());
  return std::string_view(reinterpret_cast<const char*>(node.Value.data()), static_cast<size_t>(length));
}

void SetValueText(TExpToken& node, std::string_view text) {
  node.SetDataSize(static_cast<int32_t>(text.size()) + 1);
  if (node.ValueCapacity() < node.DataSize) ResizeBuffer(node.DataSize, kExpValueBlock, node.Value);
  // An empty view may carry a null pointer, which memmove must not receive even for zero bytes.
  if (!text.empty()) std::memmove(node.Value.data(), text.data(), text.size());
  node.Value[text.size()] = 0;
}

int64_t IntegerValue(const TExpToken& node) {
  switch (node.DataType) {
    case edtSmallInt: return Read<int16_t>(node);
    case edtBoolean:
    case edtWord: return Read<uint16_t>(node);
    case edtLargeInt: return Read<int64_t>(node);
    default: return Read<int32_t>(node);
  }
}

double FloatValue(const TExpToken& node) { return Read<double>(node); }

double NumberAsFloat(const TExpToken& node) {
  switch (node.DataType) {
    case edtFloat:
    case edtTimeStamp: return FloatValue(node);
    case edtBCD: return static_cast<double>(CurrencyValue(node)) / kCurrencyOne;
    default: return static_cast<double>(IntegerValue(node));
  }
}

Currency CurrencyValue(const TExpToken& node) {
  if (node.DataType == edtBCD) {
    if (node.ValueCapacity() < kPackedDecimalSize) return 0;
    try {
      return BCDToCurrency(node.Value.data());
    } catch (const platform::EConvertError&) {
      RaiseArithmeticError(true);  // a BCD beyond the currency form's range
    }
  }
  return IntegerValue(node) * kCurrencyOne;
}

WideCurrency WideCurrencyValue(const TExpToken& node) {
  if (node.DataType == edtBCD) return CurrencyValue(node);
  // Widening comes before the multiplication: 10^18 * 10,000 is 10^22, far beyond 64 bits.
  return WideCurrency{IntegerValue(node)} * kCurrencyOne;
}

Currency NegateCurrency(Currency value) {
  // In two's complement the smallest value has no positive counterpart, so negating it would be
  // undefined.
  if (value == std::numeric_limits<Currency>::min()) RaiseArithmeticError(true);
  return -value;
}

TimeStampParts SplitTimeStampValue(double value) {
  // The bound lies just under 2^63 (about 9.22e18), which keeps llround within int64_t.
  if (!std::isfinite(value) || std::fabs(value) > 9.0e18) RaiseArithmeticError(false);
  int64_t rounded = std::llround(value);
  TimeStampParts parts{rounded / kMillisecondsPerDay, rounded % kMillisecondsPerDay};
  // Division truncates toward zero, so times before day 0 leave a negative remainder. For -1 ms,
  // day 0 and -1 become day -1 and the last millisecond of that day.
  if (parts.milliseconds < 0) {
    parts.milliseconds += kMillisecondsPerDay;
    parts.day -= 1;
  }
  return parts;
}

void SetIntegerValue(TExpToken& node, int64_t value) {
  switch (node.DataType) {
    case edtSmallInt:
    case edtBoolean:
    // One unsigned write serves signed and unsigned types, since the low 16 bits are the same: -1
    // is stored as FFFF, which IntegerValue reads as -1 for a small integer and 65535 for a word.
    case edtWord: Write<uint16_t>(node, static_cast<uint16_t>(value)); break;
    case edtLargeInt: Write<int64_t>(node, value); break;
    default: Write<uint32_t>(node, static_cast<uint32_t>(value)); break;
  }
}

void SetFloatValue(TExpToken& node, double value) { Write<double>(node, value); }

void SetCurrencyValue(TExpToken& node, Currency value) {
  if (node.ValueCapacity() < kPackedDecimalSize) node.SetDataSize(kPackedDecimalSize);
  CurrencyToBCD(node.Scale, value, node.Value.data());
}

void SetBooleanValue(TExpToken& node, bool value) { Write<uint16_t>(node, value ? 1 : 0); }

// SetBooleanValue leaves the null flag as it was, so a node that was NULL before needs it cleared
// here.
void SetBooleanResult(TExpToken& node, bool value) {
  node.IsNull = 0;
  SetBooleanValue(node, value);
}

void SetNullValue(TExpToken& node) {
  node.IsNull = 1;
  // Clamped to the buffer, as DataSize may be negative or exceed the bytes held.
  int32_t size = std::min(std::max(node.DataSize, 0), node.ValueCapacity());
  std::fill(node.Value.begin(), node.Value.begin() + size, 0);
}

}  // namespace korvel

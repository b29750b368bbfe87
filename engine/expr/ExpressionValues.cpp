#include "engine/expr/ExpressionValues.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/base/EngineBcd.h"
#include "engine/expr/ExpressionTypeRules.h"

namespace korvel {
namespace {

uint64_t ReadBits(const TExpToken& node, int width) {
  uint64_t bits = 0;
  int available = std::min<int>(width, node.ValueCapacity());
  for (int i = available; i-- > 0;) bits = (bits << 8) | node.Value[static_cast<size_t>(i)];
  return bits;
}

void WriteBits(TExpToken& node, uint64_t bits, int width) {
  if (node.ValueCapacity() < width) node.SetDataSize(width);
  for (int i = 0; i < width; ++i, bits >>= 8) node.Value[static_cast<size_t>(i)] = static_cast<uint8_t>(bits);
}

}  // namespace

std::string_view ValueText(const TExpToken& node) {
  const char* bytes = reinterpret_cast<const char*>(node.Value.data());
  size_t limit = static_cast<size_t>(node.ValueCapacity());
  if (node.DataType == edtBlob && node.SubType != edsMemo) {
    return std::string_view(bytes, std::min<size_t>(limit, static_cast<size_t>(std::max(node.DataSize, 0))));
  }
  const void* zero = std::memchr(bytes, 0, limit);
  return std::string_view(bytes, zero != nullptr ? static_cast<const char*>(zero) - bytes : limit);
}

void SetValueText(TExpToken& node, std::string_view text) {
  node.SetDataSize(static_cast<int32_t>(text.size()) + 1);
  if (node.ValueCapacity() < node.DataSize) ResizeBuffer(node.DataSize, kExpValueBlock, node.Value);
  if (!text.empty()) std::memmove(node.Value.data(), text.data(), text.size());
  node.Value[text.size()] = 0;
}

int64_t IntegerValue(const TExpToken& node) {
  switch (node.DataType) {
    case edtSmallInt: return static_cast<int16_t>(ReadBits(node, 2));
    case edtBoolean:
    case edtWord: return static_cast<uint16_t>(ReadBits(node, 2));
    case edtLargeInt: return static_cast<int64_t>(ReadBits(node, 8));
    default: return static_cast<int32_t>(ReadBits(node, 4));
  }
}

double FloatValue(const TExpToken& node) { return std::bit_cast<double>(ReadBits(node, 8)); }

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
    if (node.ValueCapacity() < 34) return 0;
    return BCDToCurrency(node.Value.data());
  }
  return IntegerValue(node) * kCurrencyOne;
}

void SetIntegerValue(TExpToken& node, int64_t value) {
  switch (node.DataType) {
    case edtSmallInt:
    case edtBoolean:
    case edtWord: WriteBits(node, static_cast<uint64_t>(value), 2); break;
    case edtLargeInt: WriteBits(node, static_cast<uint64_t>(value), 8); break;
    default: WriteBits(node, static_cast<uint64_t>(value), 4); break;
  }
}

void SetFloatValue(TExpToken& node, double value) { WriteBits(node, std::bit_cast<uint64_t>(value), 8); }

void SetCurrencyValue(TExpToken& node, Currency value) {
  if (node.ValueCapacity() < 34) node.SetDataSize(34);
  CurrencyToBCD(node.Scale, value, node.Value.data());
}

void SetBooleanValue(TExpToken& node, bool value) { WriteBits(node, value ? 1 : 0, 2); }

void SetNullValue(TExpToken& node) {
  node.IsNull = 1;
  int32_t size = std::min(std::max(node.DataSize, 0), node.ValueCapacity());
  std::fill(node.Value.begin(), node.Value.begin() + size, 0);
}

}  // namespace korvel

#include "engine/base/FieldKeys.h"

#include "engine/base/EConvertError.h"
#include "engine/base/EngineBcd.h"

#include "engine/base/KeyBytes.h"
#include "platform/Gbk.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace korvel {
namespace {

enum : uint8_t {
  kString = 1, kDate = 2, kBlob = 3, kBoolean = 4, kSmallInt = 5, kInteger = 6, kFloat = 7, kBCD = 8,
  kTime = 10, kTimeStamp = 11, kWord = 12, kType13 = 13, kType14 = 14, kLargeInt = 18,
};

constexpr int kCurrencyKeySize = 8;

template <typename T>
T LoadLittleEndian(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = static_cast<int>(sizeof(T)) - 1; i >= 0; --i) v = v << 8 | p[i];
  T result;
  std::memcpy(&result, &v, sizeof(T));  // the low sizeof(T) bytes on a little-endian host
  return result;
}

double LoadDouble(const uint8_t* p) {
  uint64_t bits = LoadLittleEndian<uint64_t>(p);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// The stored packed decimal as a currency number for its key. A value beyond the
// currency's range keeps its place in the order as the largest or smallest currency.
int64_t PackedDecimalKeyValue(const uint8_t* bcd) {
  try {
    return BCDToCurrency(bcd);
  } catch (const EConvertError&) {
    const bool negative = (bcd[1] & 0x80) != 0;
    return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
}

void EncodeStringKey(const FieldKeyShape& field, uint8_t* value, uint8_t* destination, bool upperCase) {
  const size_t keySize = field.physicalSize;
  if (keySize == 0) return;
  const size_t length = strnlen(reinterpret_cast<const char*>(value), keySize - 1);
  if (upperCase) {
    const std::string upper = platform::GbkUpperAscii(std::string_view(reinterpret_cast<char*>(value), length));
    std::memcpy(value, upper.data(), length);
  }
  std::memcpy(destination, value, length);
  std::memset(destination + length, 0, keySize - length);
}

}  // namespace

void SetFieldPhysicalSize(FieldKeyShape& field) {
  field.physicalSize = field.size;
  switch (field.type) {
    case kString: field.physicalSize = static_cast<uint8_t>(field.size + 1); break;
    case kDate: case kInteger: case kTime: case kType13: field.physicalSize = 4; break;
    case kBlob: case kFloat: case kTimeStamp: case kLargeInt: field.physicalSize = 8; break;
    case kBoolean: case kSmallInt: case kWord: field.physicalSize = 2; break;
    case kBCD: field.physicalSize = kPackedDecimalSize; break;
    case kType14: field.physicalSize = 10; break;
    default: break;
  }
}

void SetFieldPhysicalScale(FieldKeyShape& field) { field.physicalScale = field.scale; }

int FieldKeySize(const FieldKeyShape& field) {
  return field.type == kBCD ? kCurrencyKeySize : field.physicalSize;
}

void EncodeFieldKey(const FieldKeyShape& field, uint8_t* value, uint8_t* keyPosition, bool upperCase,
                    bool descending, uint16_t languageId, uint16_t sortId) {
  uint8_t* destination = keyPosition + 1;
  switch (field.type) {
    case kString: EncodeStringKey(field, value, destination, upperCase); break;
    case kDate: case kInteger: case kTime: EncodeIntegerKey(LoadLittleEndian<int32_t>(value), destination); break;
    case kBoolean: case kWord: EncodeWordKey(LoadLittleEndian<uint16_t>(value), destination); break;
    case kSmallInt: EncodeSmallIntKey(LoadLittleEndian<int16_t>(value), destination); break;
    case kFloat: case kTimeStamp: EncodeFloatKey(destination, LoadDouble(value)); break;
    case kBCD: EncodeCurrencyKey(PackedDecimalKeyValue(value), destination); break;
    case kLargeInt: EncodeLargeIntKey(LoadLittleEndian<int64_t>(value), destination); break;
    default: std::memcpy(destination, value, field.physicalSize); break;
  }
  if (descending && languageId == 0) {
    // The null byte and the value bytes; a string keeps its final zero.
    const int count = field.type == kString ? field.physicalSize : FieldKeySize(field) + 1;
    InvertBytes(keyPosition, count);
  }
}

}  // namespace korvel

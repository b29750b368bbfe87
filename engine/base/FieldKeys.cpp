/*
 * Turns stored field values into key bytes whose plain byte order is the order of the values.
 * SetFieldPhysicalSize must have run on a shape first, as FieldKeySize and EncodeFieldKey rely on
 * the physical size. EncodeFieldKey picks the encoding by type and then complements the bytes
 * where a descending field needs it; the caller moves on by FieldKeySize plus one for the null
 * byte.
 */
#include "engine/base/FieldKeys.h"

#include "engine/base/ByteImage.h"
#include "platform/errors/EConvertError.h"
#include "engine/base/EngineBcd.h"
#include "engine/base/FieldTypes.h"

#include "engine/base/KeyBytes.h"
#include "platform/text/Gbk.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace korvel {
namespace {

// Two field types that only the physical sizes name.
enum : uint8_t { kType13 = 13, kType14 = 14 };

// A BCD value is keyed as a 64-bit currency number, not as its 34 stored bytes.
constexpr int kCurrencyKeySize = 8;

// The stored packed decimal as a currency number for its key. A value beyond the
// currency's range keeps its place in the order as the largest or smallest currency.
int64_t PackedDecimalKeyValue(const uint8_t* bcd) {
  try {
    return BCDToCurrency(bcd);
  } catch (const platform::EConvertError&) {
    // The top bit of the second byte is the sign. All values beyond the range on one side share
    // one key.
    const bool negative = (bcd[1] & 0x80) != 0;
    return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
}

void EncodeStringKey(const FieldKeyShape& field, uint8_t* value, uint8_t* destination, bool upperCase) {
  const size_t keySize = field.physicalSize;
  // Without this, keySize - 1 would wrap to a huge length.
  if (keySize == 0) return;
  // Stops one byte short, so a zero always ends the key. Bytes behind the text's end are not
  // copied, so equal strings give equal keys.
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
    case edtString: field.physicalSize = static_cast<uint8_t>(field.size + 1); break;
    case edtDate: case edtInteger: case edtTime: case kType13: field.physicalSize = 4; break;
    case edtBlob: case edtFloat: case edtTimeStamp: case edtLargeInt: field.physicalSize = 8; break;
    case edtBoolean: case edtSmallInt: case edtWord: field.physicalSize = 2; break;
    case edtBCD: field.physicalSize = kPackedDecimalSize; break;
    case kType14: field.physicalSize = 10; break;
    default: break;
  }
}

void SetFieldPhysicalScale(FieldKeyShape& field) { field.physicalScale = field.scale; }

int FieldKeySize(const FieldKeyShape& field) {
  return field.type == edtBCD ? kCurrencyKeySize : field.physicalSize;
}

void EncodeFieldKey(const FieldKeyShape& field, uint8_t* value, uint8_t* keyPosition, bool upperCase,
                    bool descending, uint16_t languageId, uint16_t sortId) {
  uint8_t* destination = keyPosition + 1;
  switch (field.type) {
    case edtString: EncodeStringKey(field, value, destination, upperCase); break;
    case edtDate: case edtInteger: case edtTime: EncodeIntegerKey(GetI32(value), destination); break;
    case edtBoolean: case edtWord: EncodeWordKey(GetU16(value), destination); break;
    // Read unsigned, then cast to regain the sign: 0xFFFF is -1.
    case edtSmallInt: EncodeSmallIntKey(static_cast<int16_t>(GetU16(value)), destination); break;
    case edtFloat: case edtTimeStamp: EncodeFloatKey(destination, GetDouble(value)); break;
    case edtBCD: EncodeCurrencyKey(PackedDecimalKeyValue(value), destination); break;
    case edtLargeInt: EncodeLargeIntKey(GetI64(value), destination); break;
    default: std::memcpy(destination, value, field.physicalSize); break;
  }
  // Under a language the comparison reverses the field itself; complementing here too would undo
  // that.
  if (descending && languageId == 0) {
    // The null byte and the value bytes; a string keeps its final zero.
    const int count = field.type == edtString ? field.physicalSize : FieldKeySize(field) + 1;
    // A string of declared size 10 has physical size 11: the null byte and 10 value bytes are
    // inverted, not the 11th. An integer inverts 5 bytes, a BCD 9.
    InvertBytes(keyPosition, count);
  }
}

}  // namespace korvel

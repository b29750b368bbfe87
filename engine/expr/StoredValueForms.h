#pragma once
// The stored forms of field values. A value has the same bytes in a record, in an
// expression node's value buffer and in the conversion buffer of ConvertFieldData:
//
//   type  name                 stored form
//   1     string               text ended by a zero byte (the size counts the zero)
//   2     date                 signed 32-bit day number, 0001-01-01 = day 1
//   3     blob                 the blob's bytes (a memo as zero-ended text)
//   4     boolean              16-bit word, 0 false, any other word true
//   5     small integer        signed 16-bit
//   6     integer              signed 32-bit
//   7     float                IEEE 754 double
//   8     BCD                  34-byte packed decimal
//   9/15  bytes                raw bytes of the field size
//   10    time                 signed 32-bit milliseconds since midnight
//   11    timestamp            double: day number * 86,400,000 + milliseconds of the day
//   12    word                 unsigned 16-bit
//   18    large integer        signed 64-bit
//
// Numbers are little-endian. The readers and writers below spell the byte order out,
// so the forms stay the same whatever machine reads them.

#include <cstdint>
#include <cstring>

#include "engine/base/ByteImage.h"
#include "engine/base/FieldTypes.h"

namespace korvel {

// Room of every non-blob value: a 250-byte string and its zero byte.
constexpr int kFieldValueRoom = 251;

// Bytes of the stored form of a fixed-size type; 0 for strings, blobs and bytes,
// whose size is the field's.
constexpr int StoredValueSize(uint8_t type) {
  switch (type) {
    case edtBoolean: case edtSmallInt: case edtWord: return 2;
    case edtDate: case edtInteger: case edtTime: return 4;
    case edtFloat: case edtTimeStamp: case edtLargeInt: return 8;
    case edtBCD: return 34;
    default: return 0;
  }
}

template <typename T>
T ReadStoredValue(const uint8_t* bytes) {
  return GetLittleEndian<T>(bytes);
}

template <typename T>
void WriteStoredValue(uint8_t* bytes, T value) {
  PutLittleEndian<T>(bytes, value);
}

}  // namespace korvel

#pragma once
// The engine's field type and subtype numbers: the same in field descriptors,
// expression nodes and SQL type names.

#include <cstdint>

namespace korvel {

// Field type numbers (TExpToken.DataType, a field descriptor's type).
enum ExpDataType : uint8_t {
  edtUnknown = 0,  // not yet known; also the type of a NULL constant
  edtString = 1,
  edtDate = 2,
  edtBlob = 3,
  edtBoolean = 4,
  edtSmallInt = 5,
  edtInteger = 6,
  edtFloat = 7,
  edtBCD = 8,
  edtBytes = 9,
  edtTime = 10,
  edtTimeStamp = 11,
  edtWord = 12,
  edtBytes2 = 15,  // a second bytes type, treated like 9
  edtLargeInt = 18,
};

// Subtypes (TExpToken.SubType, a field descriptor's subtype).
enum ExpDataSubType : uint8_t {
  edsNone = 0,
  edsMoney = 21,
  edsMemo = 22,
  edsBinary = 23,
  edsGraphic = 26,
  edsAutoInc = 29,
};

}  // namespace korvel

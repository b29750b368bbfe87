/*
 * Converts an index description between its stored bytes and the struct; reader and writer mirror
 * each other offset by offset, so a field moved in one must move in the other.
 */
#include "engine/storage/TIndexDescriptor.h"

#include <cstring>

#include "engine/base/ByteImage.h"

namespace korvel {

TIndexDescriptor ReadIndexDescriptor(const uint8_t* bytes) {
  TIndexDescriptor d;
  d.Name = GetShortString(bytes, kMaxIndexNameLength + 1);
  d.KeyLength = GetU16(bytes + 31);
  // Any nonzero flag byte reads as true, so a stored 2 is written back as 1.
  d.Descending = bytes[33] != 0;
  d.CaseInsensitive = bytes[34] != 0;
  d.Unique = bytes[35] != 0;
  d.Compression = bytes[36];
  d.FieldCount = bytes[37];
  // All 16 places are copied whatever FieldCount says; the last, i = 15, takes bytes 53 and 84 to
  // 85, ending just before the root page.
  for (int i = 0; i < kMaxIndexKeyFields; ++i) {
    d.FieldDescending[i] = bytes[38 + i];
    d.FieldNumbers[i] = GetU16(bytes + 54 + 2 * i);
  }
  d.RootPage = GetI32(bytes + 86);
  d.FreePageHead = GetI32(bytes + 90);
  d.Reserved94 = bytes[94];
  d.ParameterPage = GetI32(bytes + 96);
  d.NoCount = bytes[100] != 0;
  d.Temporary = bytes[101] != 0;
  return d;
}

void WriteIndexDescriptor(const TIndexDescriptor& d, uint8_t* bytes) {
  // Must come before the fields are put in, as it clears the whole block, including bytes no later
  // line sets.
  std::memset(bytes, 0, kIndexDescriptorSize);
  PutShortString(bytes, kMaxIndexNameLength + 1, d.Name);
  PutU16(bytes + 31, d.KeyLength);
  bytes[33] = d.Descending ? 1 : 0;
  bytes[34] = d.CaseInsensitive ? 1 : 0;
  bytes[35] = d.Unique ? 1 : 0;
  bytes[36] = d.Compression;
  bytes[37] = d.FieldCount;
  for (int i = 0; i < kMaxIndexKeyFields; ++i) {
    bytes[38 + i] = d.FieldDescending[i];
    PutU16(bytes + 54 + 2 * i, d.FieldNumbers[i]);
  }
  PutI32(bytes + 86, d.RootPage);
  PutI32(bytes + 90, d.FreePageHead);
  bytes[94] = d.Reserved94;
  PutI32(bytes + 96, d.ParameterPage);
  bytes[100] = d.NoCount ? 1 : 0;
  bytes[101] = d.Temporary ? 1 : 0;
}

}  // namespace korvel

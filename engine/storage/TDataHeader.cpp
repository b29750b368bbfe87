/*
 * Converts a table header between the TDataHeader struct and its byte image, field by field at
 * fixed offsets, so that the struct's padding and alignment never shape the file. Saving and
 * loading share one offset table, and a field added to one must be added to the other.
 * LoadFromImage compares no value with what is expected, not even the format version; TDataFile's
 * VerifyStructure checks the header against the file.
 */
#include "engine/storage/TDataHeader.h"

#include <cstring>

#include "engine/base/ByteImage.h"

namespace korvel {
namespace {
// Each offset is the one before plus that field's width, with no padding: the one-byte version at
// 8 puts DeletedHead at 9, and its four bytes put NextNewSlot at 13. Moving one would misread
// existing tables.
constexpr int kOffChangeCounter = 0, kOffBlobBlockSize = 4, kOffVersion = 8, kOffDeletedHead = 9,
              kOffNextNewSlot = 13, kOffLastRecordId = 17, kOffRecordSize = 21,
              kOffFieldCount = 23, kOffBlobFieldCount = 25, kOffLastWriteTime = 27,
              kOffDescription = 35, kOffEncrypted = 86, kOffPassword = 87, kOffLanguageId = 103,
              kOffSortId = 105, kOffUserMajor = 107, kOffUserMinor = 109, kOffHeaderDirty = 111,
              kOffLastBlobId = 112, kOffEngineVersion = 116;
// One byte more than the longest text, 51 and 16: the description fills 35 to 85, the password 87
// to 102.
constexpr size_t kDescriptionSlot = kMaxDescriptionLength + 1, kPasswordSlot = kMaxPasswordLength + 1;
}  // namespace

// The image must have room for kDataHeaderSize bytes. Clearing it first keeps leftovers of the
// buffer out of the reserved bytes at the end.
void TDataHeader::SaveToImage(uint8_t* image) const {
  std::memset(image, 0, kDataHeaderSize);
  PutI32(image + kOffChangeCounter, ChangeCounter);
  PutU32(image + kOffBlobBlockSize, BlobBlockSize);
  image[kOffVersion] = Version;
  PutU32(image + kOffDeletedHead, DeletedHead);
  PutI32(image + kOffNextNewSlot, NextNewSlot);
  PutU32(image + kOffLastRecordId, LastRecordId);
  PutU16(image + kOffRecordSize, RecordSize);
  PutU16(image + kOffFieldCount, FieldCount);
  PutU16(image + kOffBlobFieldCount, BlobFieldCount);
  PutDouble(image + kOffLastWriteTime, LastWriteTime);
  PutShortString(image + kOffDescription, kDescriptionSlot, Description);
  image[kOffEncrypted] = Encrypted;
  PutShortString(image + kOffPassword, kPasswordSlot, Password);
  PutU16(image + kOffLanguageId, LanguageId);
  PutU16(image + kOffSortId, SortId);
  PutU16(image + kOffUserMajor, UserMajor);
  PutU16(image + kOffUserMinor, UserMinor);
  image[kOffHeaderDirty] = HeaderDirty;
  PutU32(image + kOffLastBlobId, LastBlobId);
  PutI64(image + kOffEngineVersion, EngineVersion);
}

// Needs just the first four bytes of the image; LoadFromImage reads the counter through it too, so
// both agree on its place.
int32_t TDataHeader::ChangeCounterOf(const uint8_t* image) { return GetI32(image + kOffChangeCounter); }

TDataHeader TDataHeader::LoadFromImage(const uint8_t* image) {
  TDataHeader h;
  h.ChangeCounter = ChangeCounterOf(image);
  h.BlobBlockSize = GetU32(image + kOffBlobBlockSize);
  h.Version = image[kOffVersion];
  h.DeletedHead = GetU32(image + kOffDeletedHead);
  h.NextNewSlot = GetI32(image + kOffNextNewSlot);
  h.LastRecordId = GetU32(image + kOffLastRecordId);
  h.RecordSize = GetU16(image + kOffRecordSize);
  h.FieldCount = GetU16(image + kOffFieldCount);
  h.BlobFieldCount = GetU16(image + kOffBlobFieldCount);
  h.LastWriteTime = GetDouble(image + kOffLastWriteTime);
  h.Description = GetShortString(image + kOffDescription, kDescriptionSlot);
  h.Encrypted = image[kOffEncrypted];
  h.Password = GetShortString(image + kOffPassword, kPasswordSlot);
  h.LanguageId = GetU16(image + kOffLanguageId);
  h.SortId = GetU16(image + kOffSortId);
  h.UserMajor = GetU16(image + kOffUserMajor);
  h.UserMinor = GetU16(image + kOffUserMinor);
  h.HeaderDirty = image[kOffHeaderDirty];
  h.LastBlobId = GetU32(image + kOffLastBlobId);
  h.EngineVersion = GetI64(image + kOffEngineVersion);
  return h;
}

}  // namespace korvel

/*
 * Moves a record between its cached bytes and the data file's read and write buffers, keeping the
 * nine-byte prefix right on the way. Clearing and loading first take the current record size from
 * Owner, so Data is large enough before bytes go in. A loaded record is held deciphered; saving
 * enciphers the copy in the caller's buffer.
 */
#include "engine/storage/TRecord.h"

#include <cstring>

#include "engine/base/ByteImage.h"
#include "engine/storage/TDataFile.h"

namespace korvel {

void TRecord::GrowBytes() {
  const size_t capacity = CapacityFor(RecordSize);
  std::unique_ptr<uint8_t[]> bytes = std::make_unique<uint8_t[]>(capacity);
  // Data may still view the old ownBytes_, so the copy must come before the move that frees that
  // array.
  if (!Data.empty()) std::memcpy(bytes.get(), Data.data(), Data.size());
  ownBytes_ = std::move(bytes);
  Data = std::span<uint8_t>(ownBytes_.get(), capacity);
}

void TRecord::Clear(bool newIdentifier) {
  SetRecordSize(Owner->RecordSize());
  std::memset(Data.data(), 0, Data.size());
  if (newIdentifier) PutU32(&Data[kRecordOffIdentifier], Owner->NextRecordId());
  PutU32(&Data[kRecordOffLink], static_cast<uint32_t>(Slot));
  Dirty = false;
}

void TRecord::LoadFromBuffer(const uint8_t* buffer) {
  SetRecordSize(Owner->RecordSize());
  std::memcpy(Data.data(), buffer, RecordSize);
  if (Owner->Encrypted()) Owner->DecipherRecord(Data.data());
  // Must follow deciphering, since the deleted flag is read from the plain bytes; a deleted record
  // keeps its link to the next deleted slot.
  if (!Deleted()) PutU32(&Data[kRecordOffLink], static_cast<uint32_t>(Slot));
  Dirty = false;
}

void TRecord::SaveToBuffer(uint8_t* buffer) {
  std::memcpy(buffer, Data.data(), RecordSize);
  Owner->EncipherRecord(buffer);
  Dirty = false;
}

uint32_t TRecord::Link() const { return GetU32(&Data[kRecordOffLink]); }
uint32_t TRecord::Identifier() const { return GetU32(&Data[kRecordOffIdentifier]); }

void TRecord::SetDeleted(bool deleted) {
  Data[kRecordOffDeleted] = deleted ? 1 : 0;
  Dirty = true;
}

void TRecord::SetLink(uint32_t link) {
  PutU32(&Data[kRecordOffLink], link);
  Dirty = true;
}

void TRecord::SetIdentifier(uint32_t identifier) {
  PutU32(&Data[kRecordOffIdentifier], identifier);
  Dirty = true;
}

void TRecord::SetSlot(int32_t slot) {
  Slot = slot;
  if (!Deleted()) PutU32(&Data[kRecordOffLink], static_cast<uint32_t>(slot));
}

void TRecord::CopyFields(const uint8_t* buffer) {
  // A record of 9 bytes or fewer has no fields to copy, yet still becomes dirty.
  if (RecordSize > kRecordPrefixSize)
    std::memcpy(&Data[kRecordPrefixSize], buffer + kRecordPrefixSize, RecordSize - kRecordPrefixSize);
  Dirty = true;
}

bool TRecord::SameData(const uint8_t* buffer) const { return std::memcmp(Data.data(), buffer, RecordSize) == 0; }

}  // namespace korvel

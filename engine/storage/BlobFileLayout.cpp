/*
 * Translates between the blob file's bytes and values: the file header stays one byte image that
 * its accessors patch in place, while block headers and record fields are decoded to structs and
 * encoded back whole.
 */
#include "engine/storage/BlobFileLayout.h"

#include "engine/base/ByteImage.h"

namespace korvel {

// The constructor has zeroed the image, so the change counter starts at 0; numbering blocks from 1
// leaves 0 free to mean no block.
TBlobHeader TBlobHeader::NewFile() {
  TBlobHeader header;
  header.SetVersion(kBlobFormatVersion);
  header.SetFreeBlockHead(0);
  header.SetBlockCounter(1);
  header.SetChanged(true);
  return header;
}

int32_t TBlobHeader::ChangeCounterOf(const uint8_t* headerBytes) { return GetI32(headerBytes); }

int32_t TBlobHeader::ChangeCounter() const { return GetI32(&bytes_[0]); }
void TBlobHeader::SetChangeCounter(int32_t value) { PutI32(&bytes_[0], value); }
int32_t TBlobHeader::FreeBlockHead() const { return GetI32(&bytes_[9]); }
void TBlobHeader::SetFreeBlockHead(int32_t value) { PutI32(&bytes_[9], value); }
int32_t TBlobHeader::BlockCounter() const { return GetI32(&bytes_[13]); }
void TBlobHeader::SetBlockCounter(int32_t value) { PutI32(&bytes_[13], value); }

// Needs 18 readable bytes; the identifier sits at 10, where a padded struct would usually have it
// at 12.
TBlockHeader TBlockHeader::Decode(const uint8_t* bytes) {
  TBlockHeader header;
  header.prior = GetI32(bytes);
  header.next = GetI32(bytes + 4);
  header.usedBytes = GetU16(bytes + 8);
  header.identifier = GetI32(bytes + 10);
  header.totalSize = GetI32(bytes + 14);
  return header;
}

void TBlockHeader::Encode(uint8_t* bytes) const {
  PutI32(bytes, prior);
  PutI32(bytes + 4, next);
  PutU16(bytes + 8, usedBytes);
  PutI32(bytes + 10, identifier);
  PutI32(bytes + 14, totalSize);
}

// Any nonzero null byte counts as a value, so 2 is written back as 1.
TBlobFieldValue TBlobFieldValue::Decode(const uint8_t* field) {
  TBlobFieldValue value;
  value.hasValue = field[0] != 0;
  value.reference = GetI32(field + 1);
  value.identifier = GetI32(field + 5);
  return value;
}

void TBlobFieldValue::Encode(uint8_t* field) const {
  field[0] = hasValue ? 1 : 0;
  PutI32(field + 1, reference);
  PutI32(field + 5, identifier);
}

}  // namespace korvel

/*
 * Keeps one blob-file block in memory as decoded fields and data, and converts it to and from the
 * file's form, a header followed by the data bytes. LoadFrom fills the object from raw bytes, the
 * setters and WriteData change it and raise the dirty flag, and SaveTo builds the raw bytes again.
 * Both conversions ask the file's owner whether the table is encrypted.
 */
#include "engine/storage/TBlock.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/base/EngineErrors.h"
#include "engine/base/TableCipher.h"
#include "engine/storage/BlobFileLayout.h"
#include "engine/storage/TBlobFile.h"
#include "engine/storage/TBlobFileOwner.h"

namespace korvel {

// Clear writes to the bytes behind the object, so the memory must already have room for them, as
// Make's allocation does.
TBlock::TBlock(TBlobFile& file, uint32_t dataBytes) : file_(file), dataBytes_(dataBytes) { Clear(); }

std::unique_ptr<TBlock> TBlock::Make(TBlobFile& file) {
  static_assert(sizeof(TBlock) % alignof(TBlock) == 0);  // the data bytes start aligned
  const auto dataBytes = static_cast<uint32_t>(file.DataBytesPerBlock());
  void* memory = ::operator new(sizeof(TBlock) + dataBytes);
  return std::unique_ptr<TBlock>(::new (memory) TBlock(file, dataBytes));
}

void TBlock::SetPrior(int32_t value) { SetField(prior_, value); }
void TBlock::SetNext(int32_t value) { SetField(next_, value); }
void TBlock::SetIdentifier(int32_t value) { SetField(identifier_, value); }
void TBlock::SetTotalSize(int32_t value) { SetField(totalSize_, value); }

void TBlock::CheckDataRange(int64_t offset, int64_t count) const {
  int64_t room = dataBytes_;
  // The 64-bit arguments keep offset + count from overflowing. With 1000 data bytes, offset 990
  // and count 11 give 1001 and raise the error.
  if (offset < 0 || count < 0 || count > room || offset + count > room) file_.RaiseError(KORVEL_INVALIDBLOBLEN);
}

int32_t TBlock::ReadData(int32_t offset, int32_t count, uint8_t* destination) const {
  CheckDataRange(offset, count);
  // With 100 used bytes, offset 90 and count 20 copy 10 bytes; an offset at or past 100 copies
  // none and returns 0.
  int32_t available = std::max<int32_t>(0, usedBytes_ - offset);
  int32_t copied = std::min(count, available);
  if (copied > 0) std::memcpy(destination, DataBytes() + offset, static_cast<size_t>(copied));
  return copied;
}

void TBlock::WriteData(int32_t offset, int32_t count, const uint8_t* source) {
  CheckDataRange(offset, count);
  if (count > 0) std::memcpy(DataBytes() + offset, source, static_cast<size_t>(count));
  // A write can also shorten the block: 10 bytes written at offset 0 leave 10 used, whatever was
  // used before.
  usedBytes_ = static_cast<uint16_t>(offset + count);
  dirty_ = true;
}

void TBlock::Clear() {
  std::memset(DataBytes(), 0, dataBytes_);
  prior_ = next_ = identifier_ = totalSize_ = 0;
  usedBytes_ = 0;
  dirty_ = false;
}

void TBlock::LoadFrom(const uint8_t* blockBytes) {
  uint8_t header[kBlobBlockHeaderSize];
  std::memcpy(header, blockBytes, sizeof header);
  std::memcpy(DataBytes(), blockBytes + kBlobBlockHeaderSize, dataBytes_);
  const TBlobFileOwner& owner = file_.Owner();
  if (owner.Encrypted()) {
    // Header and data are deciphered in two calls with the same seed pair, so this split must
    // match the one in SaveTo.
    DecipherBlock(header, sizeof header, kDataSeedPair);
    DecipherBlock(DataBytes(), dataBytes_, kDataSeedPair);
  }
  TBlockHeader fields = TBlockHeader::Decode(header);
  prior_ = fields.prior;
  next_ = fields.next;
  usedBytes_ = fields.usedBytes;
  identifier_ = fields.identifier;
  totalSize_ = fields.totalSize;
  dirty_ = false;
}

void TBlock::SaveTo(uint8_t* blockBytes) const {
  TBlockHeader fields{prior_, next_, usedBytes_, identifier_, totalSize_};
  fields.Encode(blockBytes);
  uint8_t* data = blockBytes + kBlobBlockHeaderSize;
  std::memcpy(data, DataBytes(), dataBytes_);
  const TBlobFileOwner& owner = file_.Owner();
  if (owner.Encrypted()) {
    // The output copy is enciphered, so the cached block itself stays readable.
    EncipherBlock(blockBytes, kBlobBlockHeaderSize, kDataSeedPair);
    EncipherBlock(data, dataBytes_, kDataSeedPair);
  }
}

}  // namespace korvel

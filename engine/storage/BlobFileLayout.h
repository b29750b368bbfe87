#pragma once
// Byte layouts of the blob file (".BLB") and of a blob field inside a record, with
// their little-endian readers and writers. Nothing here is cast from a struct: every
// value is taken from and put at its offset explicitly.
//
// File header, the first 512 bytes:
//   0   i32  change counter: +1 on each header write and each transaction touch
//   4   4    reserved, zero
//   8   u8   format version, always 5
//   9   i32  head of the free-block list, 0 when empty
//   13  i32  block counter: number of the next block to append (1 in a new file)
//   17  u8   header-changed flag of the image in memory, written as it is
//   18  494  reserved, zero
//
// Block n (n >= 1) lies at 512 + (n - 1) * B, B the table's blob block size. It is an
// 18-byte block header followed by B - 18 data bytes:
//   0   i32  prior block of the same blob, 0 in the first block
//   4   i32  next block of the same blob, 0 in the last; in a free block the next
//            block of the free-block list
//   8   u16  data bytes used in this block
//   10  i32  blob identifier of the value that owns the block
//   14  i32  total size of the blob (first block only; 0 in the others)
//
// Blob field of a record (null byte, then 8 bytes):
//   0   u8   1 when the value is not empty
//   1   i32  first block of the chain (0 when empty), or, while the blob is open in a
//            cursor, the negated handle of its entry in the cursor's open-blob list
//   5   i32  blob identifier carried by every block of the chain

#include <array>
#include <cstdint>

#include "engine/base/EngineNumbers.h"

namespace korvel {

inline constexpr int kBlobHeaderSize = 512;
inline constexpr int kBlobBlockHeaderSize = 18;
inline constexpr uint8_t kBlobFormatVersion = 5;
inline constexpr int kBlobFieldSize = 9;  // null byte + physical size 8

// File offset of block n for block size B.
inline int64_t BlobBlockOffset(int32_t blockNumber, uint32_t blockSize) {
  return kBlobHeaderSize + static_cast<int64_t>(blockNumber - 1) * blockSize;
}

// The 512-byte header image kept in memory and written to the file.
class TBlobHeader {
 public:
  using Bytes = std::array<uint8_t, kBlobHeaderSize>;

  TBlobHeader() { bytes_.fill(0); }

  // The header of a new file: all zero, version 5, empty free list, counter 1,
  // header-changed flag 1.
  static TBlobHeader NewFile();
  // The change counter of a header read from the file, without taking the header.
  static int32_t ChangeCounterOf(const uint8_t* headerBytes);

  int32_t ChangeCounter() const;
  void SetChangeCounter(int32_t value);
  uint8_t Version() const { return bytes_[8]; }
  void SetVersion(uint8_t value) { bytes_[8] = value; }
  int32_t FreeBlockHead() const;
  void SetFreeBlockHead(int32_t value);
  int32_t BlockCounter() const;
  void SetBlockCounter(int32_t value);
  bool Changed() const { return bytes_[17] != 0; }
  void SetChanged(bool value) { bytes_[17] = value ? 1 : 0; }

  const Bytes& bytes() const { return bytes_; }
  Bytes& bytes() { return bytes_; }

 private:
  Bytes bytes_;
};

// The 18-byte header of one block, decoded.
struct TBlockHeader {
  int32_t prior = 0;
  int32_t next = 0;
  uint16_t usedBytes = 0;
  int32_t identifier = 0;
  int32_t totalSize = 0;

  static TBlockHeader Decode(const uint8_t* bytes);
  void Encode(uint8_t* bytes) const;
};

// The blob field of a record: null byte, first block or open-blob reference, identifier.
struct TBlobFieldValue {
  bool hasValue = false;
  int32_t reference = 0;
  int32_t identifier = 0;

  static TBlobFieldValue Decode(const uint8_t* field);
  void Encode(uint8_t* field) const;

  // A negative reference names an open blob of the cursor: its handle, negated.
  bool IsOpenBlob() const { return reference < 0; }
  int32_t OpenBlobHandle() const { return Negate(reference); }
  int32_t FirstBlock() const { return reference > 0 ? reference : 0; }
};

// The field reference that stands for the open blob with this handle (handles are >= 1).
inline int32_t OpenBlobReference(int32_t handle) { return Negate(handle); }

}  // namespace korvel

#pragma once
// The byte layout of a Paradox table's files (.DB, .PX, .MB) as the layer writes them
// (ParadoxWriter.h) and reads them (ParadoxReader.h). Integers are little-endian
// unless said otherwise. Every offset the writer sets and the reader takes is named
// below; a byte not named is 0.
//
// Data file (.DB): a header of `header size` bytes, then data blocks.
//   0x00 u16 record size            0x02 u16 header size (a multiple of 0x800)
//   0x04 u8  file type: 0 keyed data file, 2 data file without key, 1 primary index
//   0x05 u8  block size in KB: 2 for records under 80 bytes, 3 under 140, else 16
//            (a reader takes 1, 2, 3, 4, 8, 16 or 32)
//   0x06 u32 number of records      0x0A u16 next block to use (= blocks)
//   0x0C u16 blocks in the file     0x0E u16 first data block (1; 0 when none)
//   0x10 u16 last data block (= blocks)
//   0x12 u16 12 in a keyed data file and a primary index, else 0
//   0x1E u16 index root block (primary index: 1; 0 while it has no entries)
//   0x20 u8  index levels (primary index: 1 or 2; 0 while it has no entries)
//   0x21 u16 number of fields       0x23 u16 number of leading key fields
//   0x25 u32 encryption word: FF00FF00 ("kept in the data header", which says 0) in
//            a data file; 0 in a primary index, which has no data header
//   0x29 u8  sort order (0x62)      0x2D u8 2, 0x2E u8 1 (change counts)
//   0x39 u8  file version (0x0C: Paradox 7)
//   0x3A u16 blocks in the file again
//   0x3E u8  0x1F, 0x3F u8 0x0F
//   0x49 u32 the auto-increment counter: the highest number handed out (an index: 1)
//   0x51 u16 bytes the data file's header uses: 0x78 + 8 * fields + 4 + 261 +
//            field names (each with its zero) + 9
//   0x56 u8  0x20
// Data header (data file only, 0x58..0x77):
//   0x58 u16 0x010C, 0x5A u16 0x010C (version again)
//   0x5C u32 encryption (0: none)   0x60 u32 update time (seconds since 1970)
//   0x64 u16 fields + 1
//   0x66 u16 0x20 + 6 * fields + 4 + 261 + field names
//   0x6A u16 code page (936 for the suite's tables)
//   0x6C u8  1, 0x6D u8 1
//   0x6E u16 0x18 + 8 * fields + 4 + 261 + field names + 8
// Then, at 0x78 in a data file (at 0x58 in a primary index and before version 5):
//   per field a type byte (ParadoxType) and a size byte (bytes in the record; for
//   BCD the decimal places); a 4-byte pointer and one 4-byte pointer per field (0:
//   the writing program's memory, which means nothing in a file); the table name in
//   261 bytes (79 before version 0x0C); the field names, each ended by a zero byte;
//   per field its number (u16, from 1); the sort order's name "ANSIINTL" (8 bytes,
//   no zero); zeros up to the header size.
//   The header size is the next multiple of 0x800 above 0x78 + 12 * fields + 277 +
//   field names (a primary index: above 0x58 + 2 * fields + 269 + field names, or
//   what its layout uses when that is more).
//
// Data block k (from 1) lies at header size + (k - 1) * block size:
//   u16 next block (0: the last), u16 previous block (0: the first), i16 offset of
//   the last record in the block, (records - 1) * record size, negative when empty;
//   then the records, each the fields' bytes in order; zeros after the last.
//   The writer fills blocks 1, 2, ... in order, each with (block size - 6) / record
//   size records but the last, the records in key order.
// Field values (null: all bytes zero):
//   Alpha   the text, zero-padded.
//   Short, Long, AutoInc   big-endian with the sign bit flipped.
//   Number  a big-endian double; positive values (and both zeros) with the sign bit
//           set, negative ones with every bit inverted.
//   BCD     17 bytes: byte 0 bit 7 set for a positive value, bit 6 set, bits 0..5
//           the decimal places; then 32 digits, two per byte, high nibble first,
//           the last `places` of them the fraction; a negative value has bytes
//           1..16 inverted.
//   Memo, Blob   the leader (the first bytes of the value, size of the field minus
//           10, zero-padded), then u32 blob pointer, u32 length, u16 modification
//           number. A value that fits the leader stays there with pointer 0 and
//           modification 0; otherwise the pointer's low byte is the index inside a
//           blob-file block and the rest that block's offset in the .MB file.
//
// Primary index (.PX): a data file's header with file type 1, the fields the table's
// key fields, the record size their bytes + 6, no data header (the descriptors and
// what follows them at 0x58, the table name empty); blocks as in a data file, whose
// records are the key fields followed by three Shorts (stored as above): a block
// number, the records it stands for, 0.
//   One level: one entry per data block, in block order: the key of the block's
//   first record, the block, its records. When those entries do not fit one block,
//   block 1 holds a second level, one entry per following index block: the key of
//   its first entry's record, the index block (2, 3, ...), the data records under
//   it; the first-level entries then fill blocks 2, 3, ....
//
// Blob file (.MB): blocks of 4096 bytes, block 0 the header:
//   0x00 u8 0 (header), 0x01 u16 1, 0x03 u16 1, 0x05 bytes 82 73 02 00 29 00,
//   0x0B u16 0x1000, 0x0D u16 0x1000, 0x10 u8 0x10, 0x11 u16 0x40, 0x13 u16 0x800.
// A value of more than 2048 bytes gets blocks of its own (index 0xFF):
//   u8 type 2, u16 number of 4 KB blocks it spans, u32 length, u16 modification
//   number, then the bytes; zeros to the end of its last block.
// Smaller values share a block (index 0..63): u8 type 3, u16 number of blocks (1),
//   then at 12 one 5-byte entry per index: u8 offset of the bytes in 16-byte units
//   from the block's start, u8 length in 16-byte units (rounded up), u16
//   modification number, u8 bytes in the last unit (1..16; a reader takes 0 for 16
//   too). The writer fills entries from index 63 down and the bytes from unit 21 up,
//   and starts a new shared block when 64 values or the room is used up.
// Blocks are placed in the order the values are stored (rows in the order given,
// fields in record order); each stored value takes the next modification number
// (from 1), which its entry and its record both carry.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::paradox_layout {

// File header.
constexpr size_t kRecordSize = 0x00;
constexpr size_t kHeaderSize = 0x02;
constexpr size_t kFileType = 0x04;
constexpr size_t kBlockSizeKb = 0x05;
constexpr size_t kRecordCount = 0x06;
constexpr size_t kNextBlock = 0x0A;
constexpr size_t kFileBlocks = 0x0C;
constexpr size_t kFirstBlock = 0x0E;
constexpr size_t kLastBlock = 0x10;
constexpr size_t kKeyedMark = 0x12;
constexpr size_t kIndexRoot = 0x1E;
constexpr size_t kIndexLevels = 0x20;
constexpr size_t kFieldCount = 0x21;
constexpr size_t kKeyFieldCount = 0x23;
constexpr size_t kEncryption = 0x25;
constexpr size_t kSortOrder = 0x29;
constexpr size_t kChangeCounts = 0x2D;
constexpr size_t kFileVersion = 0x39;
constexpr size_t kMaxBlocks = 0x3A;
constexpr size_t kFixedMarks = 0x3E;
constexpr size_t kAutoIncCounter = 0x49;
constexpr size_t kUsedHeaderBytes = 0x51;
constexpr size_t kHeaderMark = 0x56;
// Data header.
constexpr size_t kDataHeader = 0x58;
constexpr size_t kDataEncryption = 0x5C;
constexpr size_t kUpdateTime = 0x60;
constexpr size_t kHighFieldId = 0x64;
constexpr size_t kHighFieldInfo = 0x66;
constexpr size_t kCodePage = 0x6A;
constexpr size_t kDataHeaderMarks = 0x6C;
constexpr size_t kDataHeaderLength = 0x6E;
// Where the field descriptors start: after the data header from version 5 on, in a
// primary index right after the common header.
constexpr size_t kDescriptorsWithDataHeader = 0x78;
constexpr size_t kDescriptorsWithoutDataHeader = 0x58;
constexpr size_t kHeaderUnit = 0x800;

constexpr uint8_t kKeyedDataFile = 0;
constexpr uint8_t kPrimaryIndexFile = 1;
constexpr uint8_t kDataFileWithoutKey = 2;
constexpr uint8_t kVersionParadox7 = 0x0C;
constexpr uint8_t kSortOrderAnsiIntl = 0x62;
constexpr uint32_t kEncryptionInDataHeader = 0xFF00FF00u;
constexpr uint16_t kCodePageGbk = 936;
constexpr size_t kTableNameBytes = 261;     // from version 0x0C
constexpr size_t kOldTableNameBytes = 79;   // before
constexpr char kSortOrderName[8] = {'A', 'N', 'S', 'I', 'I', 'N', 'T', 'L'};

// Data and index blocks.
constexpr size_t kBlockHeaderBytes = 6;
constexpr size_t kIndexEntryTail = 6;  // block number, records, 0

// Blob file.
constexpr size_t kMbBlockSize = 4096;
constexpr size_t kMbSingleHeader = 9;
constexpr size_t kMbSharedTableStart = 12;
constexpr size_t kMbSharedEntries = 64;
constexpr size_t kMbSharedEntryBytes = 5;
constexpr size_t kMbUnit = 16;
constexpr size_t kMbSharedFirstUnit = 21;  // the first unit after the entry table
constexpr size_t kMbSharedMaxBytes = 2048;  // larger values get blocks of their own
constexpr uint8_t kMbHeaderBlock = 0;
constexpr uint8_t kMbSingleBlock = 2;
constexpr uint8_t kMbSharedBlock = 3;
constexpr uint32_t kMbSingleIndex = 0xFF;
constexpr uint8_t kMbHeaderBytes[0x15] = {0x00, 0x01, 0x00, 0x01, 0x00, 0x82, 0x73, 0x02, 0x00, 0x29, 0x00,
                                          0x00, 0x10, 0x00, 0x10, 0x00, 0x10, 0x40, 0x00, 0x00, 0x08};

// Integers into a file's bytes.
inline void StoreLittleEndian(char* at, uint32_t value, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i, value >>= 8) at[i] = static_cast<char>(value & 0xFF);
}
inline void StoreBigEndian(char* at, uint64_t value, size_t bytes) {
  for (size_t i = bytes; i-- > 0; value >>= 8) at[i] = static_cast<char>(value & 0xFF);
}

// A Short as a record stores it: big-endian with the sign bit flipped.
inline void StoreRecordShort(char* at, uint64_t value) { StoreBigEndian(at, (value & 0xFFFF) ^ 0x8000u, 2); }

inline void StoreU8(std::string& file, size_t at, uint32_t value) { StoreLittleEndian(file.data() + at, value, 1); }
inline void StoreU16(std::string& file, size_t at, uint32_t value) { StoreLittleEndian(file.data() + at, value, 2); }
inline void StoreU32(std::string& file, size_t at, uint32_t value) { StoreLittleEndian(file.data() + at, value, 4); }

// The block size in KB the writer gives a file of records of `recordSize` bytes.
constexpr unsigned BlockSizeKbFor(size_t recordSize) { return recordSize < 80 ? 2 : recordSize < 140 ? 3 : 16; }

}  // namespace platform::paradox_layout

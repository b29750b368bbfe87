#pragma once
// The checked reader of Paradox tables. Tables come from other installations and
// other offices, so nothing in a file is trusted: every count, offset, length and blob
// pointer is checked against the sizes of the files before it is used, a block chain
// is followed at most once through each block, and a fault raises EDBEngineError
// (kDbiFileDamaged) naming the file and what is wrong with it. Texts are returned as
// the bytes the file holds (GBK in the suite's tables), never recoded.
//
// Byte layout (integers little-endian unless said otherwise):
//
// Data file (.DB): a header, then data blocks.
//   0x00 u16 record size         0x02 u16 header size (data blocks start there)
//   0x04 u8  file type (0 keyed, 2 not keyed)
//   0x05 u8  block size in KB (1, 2, 3, 4, 8, 16 or 32)
//   0x06 u32 number of records   0x0C u16 blocks in the file
//   0x0E u16 first data block    0x10 u16 last data block
//   0x21 u16 number of fields    0x23 u16 number of leading key fields
//   0x29 u8  sort order          0x39 u8  file version (0x0C: Paradox 7)
//   0x49 u32 the auto-increment counter: the highest number handed out
//   versions 5 and later: 0x6A u16 code page (936 for the suite's tables); the
//   field descriptors start at 0x78 (at 0x58 before version 5).
//   Field descriptors: per field a type byte (ParadoxType) and a size byte (bytes
//   in the record; for BCD the decimal places). Then a 4-byte pointer, one 4-byte
//   pointer per field, the table name (261 bytes from version 0x0C, 79 before) and
//   the field names, each ended by a zero byte.
//   Data block k (from 1) lies at header size + (k - 1) * block size:
//     u16 next block (0: the last), u16 previous block, i16 offset of the last
//     record in the block (records - 1) * record size, negative when empty;
//     then the records, each the fields' bytes in order.
//   Field values (null: all bytes zero):
//     Alpha   the text, zero-padded.
//     Short, Long, AutoInc   big-endian with the sign bit flipped.
//     Number  a big-endian double; positive values with the sign bit set, negative
//             ones with every bit inverted.
//     BCD     17 bytes: byte 0 bit 7 set for a positive value, bit 6 set, bits
//             0..5 the decimal places; then 32 digits, two per byte, high nibble
//             first, the last `places` of them the fraction; a negative value has
//             bytes 1..16 inverted.
//     Memo, Blob   the leader (the first bytes of the value, size of the field
//             minus 10), then u32 blob pointer, u32 length, u16 modification number.
//             A pointer of 0 keeps the value in the leader; otherwise its low byte
//             is the index inside a blob-file block and the rest that block's
//             offset in the .MB file.
//
// Blob file (.MB): blocks of 4096 bytes, block 0 the header (type byte 0).
//   A single-value block (index 0xFF): u8 type 2, u16 number of 4 KB blocks it
//     spans, u32 length, u16 modification number, then the bytes.
//   A shared block (index 0..63): u8 type 3, u16 number of blocks (1), then at 12
//     one 5-byte entry per index: u8 offset of the bytes in 16-byte units from the
//     block's start, u8 length in 16-byte units (rounded up), u16 modification
//     number, u8 bytes in the last unit (1..16; 0 also stands for 16).
//
// Primary index (.PX): file type 1, the short header (field descriptors at 0x58,
// the key fields only), records of the key fields followed by three shorts (block
// number, records in it, 0); this layer writes it through pxlib and does not need it
// to read (the data file's blocks hold the records in key order).

#include <string>
#include <string_view>

#include "platform/paradox/ParadoxSchema.h"

namespace platform {

// The layout and the records of a table. `blobFile` is the .MB file's bytes (nullptr
// when the table has none); `dbName` and `mbName` name the files in error messages.
ParadoxTableData ReadParadoxTable(std::string_view dataFile, const std::string_view* blobFile,
                                  const std::string& dbName, const std::string& mbName);

// The layout alone (the header checked as by ReadParadoxTable).
ParadoxSchema ReadParadoxSchema(std::string_view dataFile, const std::string& dbName);

// The BCD text of a record's 17 bytes with `places` decimal places ("-3.5", "0");
// false when the bytes are not a valid BCD value of that many places.
bool DecodeParadoxBcd(const unsigned char* bytes, int places, std::string& text);

}  // namespace platform

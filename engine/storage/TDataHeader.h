#pragma once
// TDataHeader: the first 127 bytes of a table's data file (.DAT).
//
// Image layout (little-endian; the double at 27 is unaligned):
//    0  i32  change counter: +1 on every header write, 0 when the table is emptied
//    4  u32  blob block size of the blob file (0 reads as 512)
//    8  u8   format version, always 5
//    9  u32  head of the deleted-slot list (0 = empty)
//   13  i32  next new slot (1 for an empty file)
//   17  u32  last record identifier handed out (also the last auto-increment value)
//   21  u16  record size          23  u16  field count (<= 1024)
//   25  u16  blob field count (<= 128)
//   27  f64  time of the last header write (day count from 30 Dec 1899 - 693594)
//   35  str51  description (characters enciphered in an encrypted table)
//   86  u8   encrypted flag
//   87  str16  password (characters enciphered; empty when not encrypted)
//  103  u16  language id    105  u16  sort id
//  107  u16  user major version   109  u16  user minor version (kept, not interpreted)
//  111  u8   header-dirty flag of the writer (written as it stands)
//  112  u32  last blob identifier handed out
//  116  i64  engine version of the last writer (31200 or 32400)
//  124..126  reserved, zero

#include <cstdint>
#include <string>

namespace korvel {

constexpr int kDataHeaderSize = 127;
constexpr uint8_t kDataFormatVersion = 5;
constexpr int kMaxDescriptionLength = 50;
constexpr int kMaxPasswordLength = 15;

struct TDataHeader {
  int32_t ChangeCounter = 0;
  uint32_t BlobBlockSize = 0;
  uint8_t Version = 0;
  uint32_t DeletedHead = 0;
  int32_t NextNewSlot = 0;
  uint32_t LastRecordId = 0;
  uint16_t RecordSize = 0;
  uint16_t FieldCount = 0;
  uint16_t BlobFieldCount = 0;
  double LastWriteTime = 0;
  std::string Description;  // as stored: enciphered characters in an encrypted table
  uint8_t Encrypted = 0;
  std::string Password;  // as stored: enciphered characters
  uint16_t LanguageId = 0;
  uint16_t SortId = 0;
  uint16_t UserMajor = 0;
  uint16_t UserMinor = 0;
  uint8_t HeaderDirty = 0;
  uint32_t LastBlobId = 0;
  int64_t EngineVersion = 0;

  void SaveToImage(uint8_t* image) const;
  static TDataHeader LoadFromImage(const uint8_t* image);
  // The change counter of a header image, read without loading the image.
  static int32_t ChangeCounterOf(const uint8_t* image);
};

}  // namespace korvel

#pragma once
// TIndexDescriptor: the 120-byte description of one index, as it lies in the index
// file's header page (descriptor i at offset 14 + 120 * i) and as cursors pass it in
// and out. Byte layout (integers little-endian):
//
//   0   1 + 30  name: length byte and up to 30 characters (empty for the primary index)
//   31  2       key length in bytes, record-identifier suffix included
//   33  1       descending (whole key)
//   34  1       case-insensitive
//   35  1       unique
//   36  1       leaf compression: 0 none, 1 leading bytes, 2 trailing zeros, 3 both
//   37  1       number of key fields (0 to 16)
//   38  16 x 1  per-field descending flags
//   54  16 x 2  field numbers in key order, ended by the first 0
//   86  4       root page, 0 when the index is empty
//   90  4       head of the index's free-page list, 0 when empty
//   94  1       reserved, written 0
//   95  1       reserved
//   96  4       first full-text parameter page (index 32 only)
//   100 1       no-count: branch entries carry no subtree counts
//   101 1       temporary: the index lives only in this process
//   102 18      reserved

#include <array>
#include <cstdint>
#include <string>

namespace korvel {

constexpr int kIndexDescriptorSize = 120;
constexpr int kMaxIndexKeyFields = 16;
constexpr int kMaxIndexNameLength = 30;

// Index numbers of a table.
// Index numbers: the primary index, secondary ones from 1, the two fixed indexes, and
// record order (no index: the data file's slots) as a cursor names it.
constexpr uint8_t kPrimaryIndex = 0;
constexpr int kMaxSecondaryIndexes = 30;
constexpr uint8_t kDeletedIndex = 31;  // "Sys Deleted"
constexpr int kDeletedIndexKeyLength = 5;  // deleted flag and record identifier
constexpr uint8_t kTextIndex = 32;     // "Sys Text"
constexpr int kIndexSlots = 33;
constexpr uint8_t kRecordOrderIndex = 255;

struct TIndexDescriptor {
  std::string Name;  // at most 30 bytes are stored
  uint16_t KeyLength = 0;
  bool Descending = false;
  bool CaseInsensitive = false;
  bool Unique = false;
  uint8_t Compression = 0;
  uint8_t FieldCount = 0;
  std::array<uint8_t, kMaxIndexKeyFields> FieldDescending{};
  std::array<uint16_t, kMaxIndexKeyFields> FieldNumbers{};
  int32_t RootPage = 0;
  int32_t FreePageHead = 0;
  uint8_t Reserved94 = 0;
  int32_t ParameterPage = 0;
  bool NoCount = false;
  bool Temporary = false;
};

// Reads / writes the 120 bytes at `bytes`. Reserved bytes 95 and 102..119 are written 0.
TIndexDescriptor ReadIndexDescriptor(const uint8_t* bytes);
void WriteIndexDescriptor(const TIndexDescriptor& descriptor, uint8_t* bytes);

}  // namespace korvel

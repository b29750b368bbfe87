#pragma once
// The layout of a Paradox table as this layer writes and reads it: its fields in
// record order, each with its Paradox type and size, and how many leading fields form
// the primary key. The same layout is reported as field definitions, so a program can
// compare the definitions of a table it opens with the layout it expects.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class TFieldDefs;

// The field types of the Paradox format (the type byte of a field descriptor).
enum class ParadoxType : uint8_t {
  Alpha = 0x01,    // text of 1..255 bytes, zero-padded
  Short = 0x03,    // 16-bit integer
  Long = 0x04,     // 32-bit integer
  Number = 0x06,   // 64-bit floating point
  Memo = 0x0C,     // memo blob: text kept in the .MB file (a leader in the record)
  Blob = 0x0D,     // binary blob
  AutoInc = 0x16,  // 32-bit integer numbered by the table
  BCD = 0x17,      // 32-digit packed decimal; the descriptor's size is its decimal places
};

struct ParadoxField {
  std::string Name;
  ParadoxType Type = ParadoxType::Alpha;
  // Alpha: bytes; Memo, Blob: bytes of the leader kept in the record; BCD: decimal
  // places; the fixed-size types: 0.
  int Size = 0;
};

// Bytes of one field in a record.
int ParadoxFieldBytes(const ParadoxField& field);
// Largest sizes the format allows.
constexpr int kParadoxMaxAlpha = 255;
constexpr int kParadoxMaxLeader = 240;
constexpr int kParadoxMaxBcdPlaces = 32;
constexpr int kParadoxBcdBytes = 17;
constexpr int kParadoxBlobPointerBytes = 10;
constexpr int kParadoxMaxFields = 255;

struct ParadoxSchema {
  std::vector<ParadoxField> Fields;
  int KeyFieldCount = 0;

  int RecordSize() const;
  int KeySize() const;  // bytes of the leading key fields
  bool HasBlobs() const;
  // The field's place in Fields by name, ignoring ASCII case; -1 when absent.
  int IndexOf(const std::string& name) const;
  // The field definitions a dataset reports for this layout: Alpha as ftString of its
  // size, Long and Short as ftInteger, AutoInc as ftAutoInc, Number as ftFloat, BCD as
  // ftBCD (size the decimal places, precision 32), Memo as ftMemo and Blob as ftBlob
  // (size the leader); the key fields are required.
  void ToFieldDefs(TFieldDefs& defs) const;
};

// One value of a record: none for a null; otherwise Alpha the text's bytes (GBK, as
// stored), the integer types and BCD their decimal text ("-3.5"), Number its shortest
// exact decimal text, blobs their bytes.
using ParadoxCell = std::optional<std::string>;
using ParadoxRow = std::vector<ParadoxCell>;

struct ParadoxTableData {
  ParadoxSchema Schema;
  uint32_t AutoIncCounter = 0;  // the highest number the table has handed out
  std::vector<ParadoxRow> Rows;
};

bool IsParadoxBlobType(ParadoxType type);

}  // namespace platform

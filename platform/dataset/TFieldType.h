#pragma once
// The dataset framework's field types, their names (as the type tables and messages
// show them) and the size of each type's stored form in a record buffer.

#include <string>

namespace platform {

enum TFieldType {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
  ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
  ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
  ftLargeint, ftADT, ftArray, ftReference, ftDataSet
};

// "String", "Smallint", ... "DataSet".
const std::string& FieldTypeName(TFieldType type);

// The blob types: ftBlob to ftTypedBinary.
constexpr bool IsBlobFieldType(TFieldType type) { return type >= ftBlob && type <= ftTypedBinary; }

// Size of the stored packed decimal of ftBCD.
constexpr int kBcdDataSize = 34;

// Bytes of a value of this type in a record buffer (`size` is the definition's size:
// characters of a string, bytes of a byte field); 0 for blobs and object types.
// Inline: every read of a text field's value asks it.
constexpr int FieldDataSize(TFieldType type, int size) {
  switch (type) {
    case ftString:
    case ftFixedChar: return size + 1;  // the text and its terminating zero
    // `size` characters of up to two bytes each, room for one more character (so that
    // the dataset storing it can refuse an overlong text instead of cutting it), a zero.
    case ftWideString: return 2 * size + 3;
    case ftSmallint:
    case ftWord:
    case ftBoolean: return 2;
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime: return 4;
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
    case ftLargeint: return 8;
    case ftBCD: return kBcdDataSize;
    case ftBytes: return size;
    case ftVarBytes: return size + 2;  // 16-bit length, then the bytes
    default: return 0;
  }
}

}  // namespace platform

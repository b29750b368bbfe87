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

// Bytes of a value of this type in a record buffer (`size` is the definition's size:
// characters of a string, bytes of a byte field); 0 for blobs and object types.
int FieldDataSize(TFieldType type, int size);

// Size of the stored packed decimal of ftBCD.
constexpr int kBcdDataSize = 34;

}  // namespace platform

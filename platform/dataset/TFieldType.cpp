#include "platform/dataset/TFieldType.h"

#include <array>

namespace platform {

const std::string& FieldTypeName(TFieldType type) {
  static const std::array<std::string, ftDataSet + 1> names = {
      "Unknown", "String", "Smallint", "Integer", "Word", "Boolean", "Float", "Currency", "BCD",
      "Date", "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic",
      "FmtMemo", "ParadoxOle", "DBaseOle", "TypedBinary", "Cursor", "FixedChar", "WideString",
      "Largeint", "ADT", "Array", "Reference", "DataSet"};
  return names.at(static_cast<size_t>(type));
}

int FieldDataSize(TFieldType type, int size) {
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

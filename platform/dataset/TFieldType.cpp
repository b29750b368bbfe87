/*
 * Maps a field type to its name by using the enumerator's value as the index into a fixed table.
 */
#include "platform/dataset/TFieldType.h"

#include <array>

namespace platform {

const std::string& FieldTypeName(TFieldType type) {
  // Follows the enumerators' order: ftUnknown is 0, ftString 1, up to ftDataSet.
  static const std::array<std::string, ftDataSet + 1> names = {
      "Unknown", "String", "Smallint", "Integer", "Word", "Boolean", "Float", "Currency", "BCD",
      "Date", "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic",
      "FmtMemo", "ParadoxOle", "DBaseOle", "TypedBinary", "Cursor", "FixedChar", "WideString",
      "Largeint", "ADT", "Array", "Reference", "DataSet"};
  return names.at(static_cast<size_t>(type));
}

}  // namespace platform

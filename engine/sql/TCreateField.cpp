/*
 * Completes a column definition from its parsed node once the column's number is known; without a
 * node only the number is set.
 */
#include "engine/sql/TCreateField.h"

#include <algorithm>

#include "engine/base/FieldTypes.h"

namespace korvel {

void TCreateField::Resolve(int16_t number) {
  Number = number;
  if (Expression == nullptr) return;
  const TExpToken& node = *Expression;
  ColumnName = node.ColumnName;
  DataType = node.DataType;
  SubType = node.SubType;
  switch (node.DataType) {
    case edtString:
      // A node size of 21 gives length 20; the clamp keeps the result within a byte.
      Size = static_cast<uint8_t>(std::clamp(node.DataSize - 1, 0, 255));
      break;
    case edtBytes:
    case edtBytes2:
      Size = static_cast<uint8_t>(std::clamp(node.DataSize, 0, 255));
      break;
    case edtBCD:
      Scale = node.Scale;
      break;
    default:
      break;
  }
  // For old name A and new name B, the node is B and its child A.
  if (node.Child != nullptr && node.Child->Kind == ekColumn) {
    NewName = node.ColumnName;
    ColumnName = node.Child->ColumnName;
  }
}

}  // namespace korvel

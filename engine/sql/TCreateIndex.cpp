/*
 * Releases an index definition's column nodes and turns them into plain names.
 */
#include "engine/sql/TCreateIndex.h"

#include <cstring>

namespace korvel {

TCreateIndex::~TCreateIndex() {
  for (TExpToken*& node : ColumnNodes) FreeExpression(node);
}

void TCreateIndex::CollectColumnNames() {
  // A repeated call rebuilds the list instead of appending duplicates.
  ColumnNames.clear();
  for (const TExpToken* node : ColumnNodes) {
    if (node->Kind == ekConstant && node->DataType == edtString && !node->IsNull) {
      const char* text = reinterpret_cast<const char*>(node->Value.data());
      // Stops at the zero byte, or at the value's end without one.
      ColumnNames.emplace_back(text, strnlen(text, node->Value.size()));
    } else {
      ColumnNames.push_back(node->ColumnName);
    }
  }
}

}  // namespace korvel

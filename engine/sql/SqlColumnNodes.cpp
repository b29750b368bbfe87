/*
 * Classifies parsed expression nodes and rewrites them in place, as a column reference or with a
 * field's type.
 */
#include "engine/sql/SqlColumnNodes.h"

#include "engine/expr/ExpTokenBuilders.h"
#include "engine/expr/ExpressionTree.h"

namespace korvel {

bool IsStringConstant(const TExpToken& node) {
  return node.Kind == ekConstant && node.DataType == edtString && !node.IsParameter;
}

void MakeColumnOfStringConstant(TExpToken& node) {
  // Saved before the fields are zeroed below; the other way round only zeros would be kept.
  node.PriorSaved = 1;
  node.PriorType = node.DataType;
  node.PriorSubType = node.SubType;
  node.PriorSize = static_cast<uint32_t>(node.DataSize);
  node.PriorScale = node.Scale;
  node.Kind = ekColumn;
  node.ColumnName = CutGbkText(node.Text, kMaxShortString);
  node.IsNull = 0;
  node.DataType = 0;
  node.SubType = 0;
  node.DataSize = 0;
  node.Scale = 0;
}

bool IsAggregateCall(const TExpToken& node) {
  // Relies on the aggregate operators standing together in the enumeration, from eoSum to eoAvg.
  return node.Kind == ekFunction && node.Operator >= eoSum && node.Operator <= eoAvg;
}

void TakeFieldType(TExpToken& node, const TFieldDescriptor& field) {
  node.FieldNumber = field.FieldNo;
  node.DataType = field.FieldType;
  node.SubType = field.SubType;
  node.DataSize = field.Size;
  node.Scale = field.Scale;
}

}  // namespace korvel

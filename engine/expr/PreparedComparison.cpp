#include "engine/expr/PreparedComparison.h"

#include <utility>

#include "engine/expr/ExpTokenCodes.h"
#include "engine/expr/TExpToken.h"
#include "engine/expr/TExpTokenStack.h"

namespace korvel {

namespace {

bool IsLeaf(const TExpToken& node) {
  return node.Child == nullptr && node.Right == nullptr && node.Arguments.empty() && node.SubQuery == nullptr;
}

bool IsInteger(const TExpToken& node) {
  return node.Kind == ekConstant && node.DataType == edtInteger && !node.IsNull && !node.IsParameter &&
         IsLeaf(node);
}

// Whether two nodes are alike in all a check or a preparation reads, their values
// aside when `valueAside`.
bool Alike(const TExpToken& a, const TExpToken& b, bool valueAside) {
  return a.Kind == b.Kind && a.Operator == b.Operator && a.JoinMark == b.JoinMark &&
         a.JoinCondition == b.JoinCondition && a.ColumnName == b.ColumnName &&
         a.CorrelationName == b.CorrelationName && a.FieldNumber == b.FieldNumber &&
         a.SourceTable == b.SourceTable && a.IsNull == b.IsNull && a.IsParameter == b.IsParameter &&
         a.PrefixLength == b.PrefixLength && a.CaseInsensitive == b.CaseInsensitive && a.DataType == b.DataType &&
         a.SubType == b.SubType && a.DataSize == b.DataSize && a.Scale == b.Scale && a.PriorSaved == b.PriorSaved &&
         (valueAside || (a.Text == b.Text && a.Value == b.Value));
}

// The column as a check resolves it.
bool SameResolution(const TExpToken& a, const TExpToken& b) {
  return a.FieldNumber == b.FieldNumber && a.DataType == b.DataType && a.SubType == b.SubType &&
         a.DataSize == b.DataSize && a.Scale == b.Scale && a.SourceTable == b.SourceTable;
}

}  // namespace

bool TPreparedComparison::HasForm(const TExpToken& parsed) {
  return parsed.Kind == ekBinary && parsed.Operator >= eoEqual && parsed.Operator <= eoLessEqual &&
         parsed.JoinMark == 0 && parsed.Arguments.empty() && parsed.Child != nullptr && parsed.Right != nullptr &&
         parsed.Child->Kind == ekColumn && IsLeaf(*parsed.Child) && IsInteger(*parsed.Right);
}

// The kept column, resolved again by its name (the parsed column's, see Keep), is the
// one a check of the parsed column gives while the table's field is as it was.
TExpToken* TPreparedComparison::Prepare(const TExpToken& parsed, const ColumnResolver& columns,
                                        const ConstantEvaluator& evaluate, uint32_t options) {
  if (!prepared_ || options != options_ || release_ != CurrentRelease() || !HasForm(parsed) ||
      !Alike(parsed, *parsed_, false) || !Alike(*parsed.Child, *parsed_->Child, false) ||
      !Alike(*parsed.Right, *parsed_->Right, true)) {
    return nullptr;
  }
  ExpressionHolder column(CloneExpression(prepared_->Child));
  if (!columns || !columns(*column) || !SameResolution(*column, *prepared_->Child)) return nullptr;
  ExpressionHolder constant(evaluate(*parsed.Right));
  if (!constant || !IsInteger(*constant)) return nullptr;
  ExpressionHolder tree(AcquireExpToken());
  tree->Assign(*prepared_);
  tree->Parent = nullptr;
  column->Parent = constant->Parent = tree.get();
  tree->Child = column.release();
  tree->Right = constant.release();
  return tree.release();
}

// The preparation kept the column's name and integer type and the constant's integer
// type (no conversion, no turned operator): only then is the kept tree the form's for
// every integer.
void TPreparedComparison::Keep(ExpressionHolder parsed, const TExpToken& prepared, uint32_t options) {
  parsed_.reset();
  prepared_.reset();
  if (!parsed || !HasForm(*parsed) || prepared.Kind != ekBinary || prepared.Operator != parsed->Operator ||
      prepared.Child == nullptr || prepared.Right == nullptr || prepared.Child->Kind != ekColumn ||
      prepared.Child->ColumnName != parsed->Child->ColumnName || prepared.Child->DataType != edtInteger ||
      !IsLeaf(*prepared.Child) || !IsInteger(*prepared.Right)) {
    return;
  }
  parsed_ = std::move(parsed);
  prepared_.reset(CloneExpression(&prepared));
  options_ = options;
  release_ = CurrentRelease();
}

}  // namespace korvel

/*
 * Judges one record against a filter by walking the NOT, AND and OR nodes itself and handing other
 * subtrees to EvaluateExpression. Nulls are looked for separately: in the tested argument of a
 * predicate before it is evaluated, and in a comparison's operands after a false result.
 * TEvaluation carries the record and its context unchanged through the recursion. A missing
 * expression answers Unknown.
 */
#include "engine/storage/FilterRecordTruth.h"

#include <algorithm>

#include "engine/expr/ExpressionPredicates.h"
#include "engine/expr/EvaluateExpression.h"
#include "engine/expr/ExpressionValues.h"
#include "engine/expr/TExpTokenStack.h"

namespace korvel {

namespace {

struct TEvaluation {
  const void* record;
  TExpressionLinks* owner;
  const ColumnReader& columns;
  uint16_t languageId;
  uint16_t sortId;

  // Whether the node's value for the record is null; nullptr counts as not null.
  bool IsNullValue(const TExpToken* node) const {
    if (node == nullptr) return false;
    TExpToken* value = EvaluateExpression(node, record, owner, columns, languageId, sortId);
    // The flag is copied out first, since the token must not be read once it is released.
    const bool isNull = value->IsNull != 0;
    ReleaseExpToken(value);
    return isNull;
  }
};


// Relies on the comparison operators being declared in one unbroken run from eoEqual to
// eoLessEqual: an operator inserted between them would count as a comparison here.
bool IsComparison(const TExpToken& node) {
  return (node.Kind == ekBinary || node.Kind == ekPartialCompare) && node.Operator >= eoEqual &&
         node.Operator <= eoLessEqual;
}

bool IsTestingPredicate(const TExpToken& node) {
  switch (node.Operator) {
    case eoLike: case eoNotLike: case eoIn: case eoNotIn: case eoBetween: case eoNotBetween: case eoInSelect:
    case eoNotInSelect: return true;
    default: return false;
  }
}

// A false answer of a comparison that met a null value is unknown.
bool MetNull(const TExpToken& node, const TEvaluation& evaluation) {
  if (IsComparison(node)) {
    // When IsNullTestOperand accepts either side, a false answer stays false, whatever the other
    // side holds.
    if (IsNullTestOperand(node.Child) || IsNullTestOperand(node.Right)) return false;
    return evaluation.IsNullValue(node.Child) || evaluation.IsNullValue(node.Right);
  }
  return false;
}

TFilterTruth Truth(const TExpToken* node, const TEvaluation& evaluation) {
  if (node->Kind == ekUnary && node->Operator == eoNot) {
    const TFilterTruth operand = Truth(node->Child, evaluation);
    if (operand == TFilterTruth::Unknown) return operand;
    return operand == TFilterTruth::True ? TFilterTruth::False : TFilterTruth::True;
  }
  if (node->Kind == ekBinary && (node->Operator == eoAnd || node->Operator == eoOr)) {
    const TFilterTruth left = Truth(node->Child, evaluation);
    // Only a deciding left side skips the right one: after Unknown, AND with False must still give
    // False, and OR with True must give True.
    if (node->Operator == eoAnd && left == TFilterTruth::False) return left;
    if (node->Operator == eoOr && left == TFilterTruth::True) return left;
    const TFilterTruth right = Truth(node->Right, evaluation);
    return node->Operator == eoAnd ? std::min(left, right) : std::max(left, right);
  }
  // A null tested value answers neither IN nor NOT IN (BETWEEN, LIKE).
  if (node->Kind == ekPredicate && IsTestingPredicate(*node) && evaluation.IsNullValue(node->GetArgument(0)))
    return TFilterTruth::Unknown;
  TExpToken* value = EvaluateExpression(node, evaluation.record, evaluation.owner, evaluation.columns,
                                        evaluation.languageId, evaluation.sortId);
  const bool isNull = value->IsNull != 0;
  const bool isTrue = !isNull && IntegerValue(*value) != 0;
  ReleaseExpToken(value);
  if (isTrue) return TFilterTruth::True;
  // For a = 5 where a is null, a zero result makes MetNull evaluate a again and the answer is
  // Unknown, which an enclosing NOT keeps. The operands are evaluated this second time only after
  // a false result.
  if (isNull || MetNull(*node, evaluation)) return TFilterTruth::Unknown;
  return TFilterTruth::False;
}

}  // namespace

TFilterTruth FilterRecordTruth(const TExpToken* node, const void* record, TExpressionLinks* owner,
                               const ColumnReader& columns, uint16_t languageId, uint16_t sortId) {
  if (node == nullptr) return TFilterTruth::Unknown;
  return Truth(node, TEvaluation{record, owner, columns, languageId, sortId});
}

}  // namespace korvel

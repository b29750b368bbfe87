/*
 * Computes the value of an expression tree by walking it depth first. Evaluate makes a new node
 * for each tree node it visits and dispatches on Kind; the methods it calls evaluate their
 * operands through Evaluate again and write into that new node. The source tree is only read.
 * Record, column reader, owner, language and sort id belong to the evaluator and are shared by the
 * whole walk.
 */
#include "engine/expr/EvaluateExpression.h"
#include "engine/expr/ExpressionPredicates.h"

#include "engine/base/EngineErrors.h"
#include "engine/base/EngineLike.h"
#include "engine/expr/ExpressionTypeRules.h"
#include "engine/expr/ExpressionValues.h"
#include "engine/expr/TExpTokenStack.h"
#include "engine/expr/TExpressionEvaluator.h"

namespace korvel {
ValueHolder TExpressionEvaluator::Evaluate(const TExpToken& node) {
  ValueHolder result(AcquireExpToken());
  // The copy brings along the type, size and scale that the operator routines expect to find set,
  // and the links that SetBinaryResultType reads.
  result->Assign(node);
  result->Arguments.clear();
  switch (node.Kind) {
    case ekUnary: {
      ValueHolder operand = Evaluate(*node.Child);
      EvaluateUnaryOperator(node.Operator, *operand, *result);
      break;
    }
    case ekBinary:
      if (node.Operator == eoAnd || node.Operator == eoOr) {
        EvaluateLogical(node, *result);
      } else {
        EvaluateBinary(node, *result);
      }
      break;
    case ekPartialCompare: {
      ValueHolder left = Evaluate(*node.Child);
      ValueHolder right = Evaluate(*node.Right);
      // This comes before the comparison because a comparison with NULL is never true, while a
      // null test must be able to answer true.
      if (AnswerNullTest(node, *left, *right, *result)) break;
      if (left->DataType == edtString || left->DataType == edtBlob) {
        EvaluatePartialCompare(node.Operator, static_cast<uint16_t>(node.PrefixLength), node.CaseInsensitive != 0,
                               *left, *right, languageId_, sortId_, *result);
      } else {
        EvaluateBinaryOperator(node.Operator, *left, *right, languageId_, sortId_, *result);
      }
      break;
    }
    case ekColumn: EvaluateColumn(node, *result); break;
    case ekFunction: EvaluateFunction(node, *result); break;
    case ekPredicate: EvaluatePredicate(node, *result); break;
    default: break;  // constants and sub-selects are their own copies
  }
  // The links still point into the source tree, so they are dropped before the value leaves on its
  // own.
  result->Parent = result->Child = result->Right = result->Third = nullptr;
  result->Arguments.clear();
  // A sub-select comes back as a column because EvaluatePredicate uses it as the column side of
  // the condition it hands to the owner.
  result->Kind = node.Kind == ekSubSelect ? ekColumn : ekConstant;
  return result;
}

// Written against a NULL constant ("name = ''" included), = and <> test for null; a
// partial compare (case-blind or prefix) keeps that rule. False when the node is no
// such test.
bool TExpressionEvaluator::AnswerNullTest(const TExpToken& node, const TExpToken& left, const TExpToken& right,
                                          TExpToken& result) {
  if (node.Operator != eoEqual && node.Operator != eoNotEqual) return false;
  if (!IsNullTestOperand(node.Child) && !IsNullTestOperand(node.Right)) return false;
  // With x = NULL, a null x gives true and an x of 5 gives false; x <> NULL gives the opposite
  // answers.
  const bool bothNull = left.IsNull && right.IsNull;
  SetBooleanResult(result, node.Operator == eoEqual ? bothNull : !bothNull);
  return true;
}

void TExpressionEvaluator::EvaluateBinary(const TExpToken& node, TExpToken& result) {
  SetBinaryResultType(result);  // from the node's typed operands, still linked
  ValueHolder left = Evaluate(*node.Child);
  ValueHolder right = Evaluate(*node.Right);
  if (AnswerNullTest(node, *left, *right, result)) return;
  if (node.Operator == eoAdd && IsStringOrMemo(left->DataType, left->SubType) &&
      IsStringOrMemo(right->DataType, right->SubType)) {
    // Each DataSize counts a closing zero byte and the joined text needs just one: 'ab' (3) and
    // 'cde' (4) give 3 + 4 - 1 = 6.
    result.SetDataSize(left->DataSize + right->DataSize - 1);
    result.Scale = 0;
  }
  EvaluateBinaryOperator(node.Operator, *left, *right, languageId_, sortId_, result);
}

// The right operand first: when it decides, the left one is never evaluated.
void TExpressionEvaluator::EvaluateLogical(const TExpToken& node, TExpToken& result) {
  ValueHolder right = Evaluate(*node.Right);
  bool rightTrue = IntegerValue(*right) != 0;
  if (node.Operator == eoAnd ? !rightTrue : rightTrue) {
    // Assign also overwrites the kind and links of result; Evaluate resets both afterwards.
    result.Assign(*right);
    SetBooleanResult(result, rightTrue);
    return;
  }
  ValueHolder left = Evaluate(*node.Child);
  // Here the right operand was true for AND or false for OR, so the left one alone is the answer.
  SetBooleanResult(result, IntegerValue(*left) != 0);
}

void TExpressionEvaluator::EvaluateColumn(const TExpToken& node, TExpToken& result) {
  if (columns_) {
    columns_(record_, result);
    return;
  }
  if (node.PriorSaved) return;  // a string constant taken for a column keeps its text
  ErrorContext context;
  std::string message = "Internal error: Column '" + node.ColumnName + "'" + " specified illegally";
  context.message = message;
  RaiseErrorWithContext(KORVEL_SQLPARSE, context);
}

// Runs one comparison outside the tree for IN and BETWEEN. The outcome node gets its boolean type
// and 2-byte size first, since EvaluateBinaryOperator expects them to be set.
bool TExpressionEvaluator::Compares(uint8_t op, const TExpToken& left, const TExpToken& right) {
  ValueHolder outcome(AcquireExpToken());
  outcome->DataType = edtBoolean;
  outcome->SetDataSize(2);
  EvaluateBinaryOperator(op, left, right, languageId_, sortId_, *outcome);
  return IntegerValue(*outcome) != 0;
}

void TExpressionEvaluator::EvaluatePredicate(const TExpToken& node, TExpToken& result) {
  ValueHolder tested = EvaluateArgument(node, 0);
  bool holds = false;
  bool negated = false;
  switch (node.Operator) {
    case eoNotLike:
      negated = true;
      [[fallthrough]];
    case eoLike: {
      ValueHolder pattern = EvaluateArgument(node, 1);
      holds = !tested->IsNull && !pattern->IsNull &&
              MatchLikePattern(languageId_, sortId_, ValueText(*tested), ValueText(*pattern));
      break;
    }
    case eoNotIn:
      negated = true;
      [[fallthrough]];
    case eoIn:
      // Argument 0 is the tested operand, so the list starts at 1. The loop ends at the first
      // match and later items are not evaluated.
      for (int32_t i = 1; i < node.ArgumentCount() && !holds; ++i) {
        ValueHolder value = EvaluateArgument(node, i);
        holds = Compares(eoEqual, *tested, *value);
      }
      break;
    case eoNotInSelect:
      negated = true;
      [[fallthrough]];
    case eoInSelect: {
      ValueHolder select = EvaluateArgument(node, 1);
      holds = false;
      // Without an owner nothing can run the sub-select, so IN counts as no match and NOT IN as
      // true.
      if (owner_ != nullptr) {
        // The condition tested value = sub-select column, handed to the statement.
        ValueHolder condition(AcquireExpToken());
        condition->Kind = ekBinary;
        condition->Operator = eoEqual;
        condition->DataType = edtBoolean;
        condition->SetDataSize(2);
        // Both operands are borrowed from holders declared outside this block, so they outlive the
        // condition.
        condition->Child = tested.get();
        condition->Right = select.get();
        holds = owner_->SubSelectHasMatch(node.GetArgument(1)->SubQuery, *condition);
      }
      break;
    }
    case eoNotBetween:
      negated = true;
      [[fallthrough]];
    default: {  // BETWEEN: the upper bound only when the lower one holds
      ValueHolder lower = EvaluateArgument(node, 1);
      // Both bounds are inclusive: 5 BETWEEN 5 AND 9 passes 5 >= 5 and then 5 <= 9.
      if (Compares(eoGreaterEqual, *tested, *lower)) {
        ValueHolder upper = EvaluateArgument(node, 2);
        holds = Compares(eoLessEqual, *tested, *upper);
      }
      break;
    }
  }
  result.DataType = edtBoolean;
  result.SetDataSize(2);
  // The negated forms are the exact opposite of the plain ones, with no third state: a NULL text
  // gives false for LIKE and true for NOT LIKE.
  SetBooleanResult(result, negated ? !holds : holds);
}

// An argument that is not there counts as NULL, so callers can ask for an optional one, such as
// the last operand of IF, without testing for it.
ValueHolder TExpressionEvaluator::EvaluateArgument(const TExpToken& node, int32_t index) {
  const TExpToken* argument = node.GetArgument(index);
  if (argument == nullptr) {
    ValueHolder missing(AcquireExpToken());
    missing->IsNull = 1;
    return missing;
  }
  return Evaluate(*argument);
}

TExpToken* EvaluateExpression(const TExpToken* tree, const void* recordData, TExpressionLinks* owner,
                              const ColumnReader& columns, uint16_t languageId, uint16_t sortId) {
  // A null pointer means there was no expression; an expression whose value is NULL returns a node
  // with IsNull set.
  if (tree == nullptr) return nullptr;
  TExpressionEvaluator evaluator(recordData, owner, columns, languageId, sortId);
  return evaluator.Evaluate(*tree).release();
}

ConstantEvaluator BindConstantEvaluator(TExpressionLinks* owner, ColumnReader columns, uint16_t languageId,
                                        uint16_t sortId) {
  // The returned function keeps its own column reader but only a pointer to the owner, so the
  // owner must outlive it. The null record pointer marks evaluation without a record.
  return [owner, columns = std::move(columns), languageId, sortId](const TExpToken& expression) {
    return EvaluateExpression(&expression, nullptr, owner, columns, languageId, sortId);
  };
}

}  // namespace korvel

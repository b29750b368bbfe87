/*
 * Answers yes-or-no and lookup questions about expression trees without changing them. Two
 * searches go down recursively and stop at the first hit, choosing by node kind which links hold
 * operands; a null link counts as nothing found. A new node kind with operands has to be added to
 * each search, or its subtree is passed over. IsWithinNot goes the other way and depends on the
 * Parent links being set.
 */
#include "engine/expr/ExpressionPredicates.h"

namespace korvel {
namespace {

bool HasArguments(const TExpToken* node) { return node->Kind == ekFunction || node->Kind == ekPredicate; }
// A binary operator, or the partial compare that preparation makes of one: both
// hold their operands in Child and Right.
bool HasTwoOperands(const TExpToken* node) { return node->Kind == ekBinary || node->Kind == ekPartialCompare; }

}  // namespace

bool HasColumnReference(const TExpToken* node) {
  if (node == nullptr) return false;
  switch (node->Kind) {
    case ekColumn:
      return true;
    case ekUnary:
      return HasColumnReference(node->Child);
    case ekBinary:
    case ekPartialCompare:
      return HasColumnReference(node->Child) || HasColumnReference(node->Right);
    case ekFunction:
    case ekPredicate:
      for (const TExpToken* argument : node->Arguments) {
        if (HasColumnReference(argument)) return true;
      }
      return false;
    default:
      return false;
  }
}

TExpToken* FirstColumnReference(TExpToken* node) {
  if (node == nullptr) return nullptr;
  if (node->Kind == ekColumn) return node;
  if (node->Kind == ekUnary) return FirstColumnReference(node->Child);
  if (HasTwoOperands(node)) {
    TExpToken* found = FirstColumnReference(node->Child);
    return found != nullptr ? found : FirstColumnReference(node->Right);
  }
  if (HasArguments(node)) {
    for (TExpToken* argument : node->Arguments) {
      if (TExpToken* found = FirstColumnReference(argument)) return found;
    }
  }
  return nullptr;
}

bool ContainsAggregate(const TExpToken* node) {
  if (node == nullptr) return false;
  // The range test needs the aggregate codes to be consecutive, 23 for SUM up to 28 for AVG.
  if (node->Kind == ekFunction && node->Operator >= eoSum && node->Operator <= eoAvg) return true;
  if (node->Kind == ekUnary) return ContainsAggregate(node->Child);
  if (HasTwoOperands(node)) return ContainsAggregate(node->Child) || ContainsAggregate(node->Right);
  if (HasArguments(node)) {
    for (const TExpToken* argument : node->Arguments) {
      if (ContainsAggregate(argument)) return true;
    }
  }
  return false;
}

bool IsWithinNot(const TExpToken* node) {
  while (node != nullptr && node->Kind == ekBinary) node = node->Parent;
  return node != nullptr && node->Kind == ekUnary && node->Operator == eoNot;
}

bool IsOrCondition(const TExpToken* node) {
  if (node == nullptr) return false;
  if (node->Kind == ekBinary && node->Operator == eoOr) return true;
  // NOT (a AND b) holds when either part fails, so it counts as an OR; NOT (a OR b) does not.
  if (node->Kind == ekUnary && node->Operator == eoNot) return !IsOrCondition(node->Child);
  return false;
}

}  // namespace korvel

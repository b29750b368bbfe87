#pragma once
// Small questions asked of expression trees by the checker, the filter optimiser and
// the SQL layer's join planner.

#include <cstdint>

#include "engine/expr/ExpTokenCodes.h"
#include "engine/expr/TExpToken.h"

namespace korvel {

// True when the subtree refers to a column: a column node does; a unary operator
// asks its operand, a binary operator or partial compare either operand, a function
// call or predicate any argument; constants and sub-selects do not.
bool HasColumnReference(const TExpToken* node);
// The first column node of the subtree (operand, then left before right, arguments
// in order); nullptr exactly when HasColumnReference is false.
TExpToken* FirstColumnReference(TExpToken* node);
// True when the subtree holds an aggregate call (SUM, RUNSUM, COUNT, MIN, MAX, AVG);
// partial compares are searched like the binary operators they stand for.
bool ContainsAggregate(const TExpToken* node);
// Walking up from the node itself past binary operators: true when the first other
// node is a NOT; false for any other node or when the walk passes the root.
bool IsWithinNot(const TExpToken* node);
// A NULL constant: the NULL keyword, an empty text literal ('' is stored as NULL) or a
// constant folded to NULL. "x = <it>" asks whether x is null and "x <> <it>" whether
// x has a value, so "name = ''" finds the records whose name is empty.
inline bool IsNullTestOperand(const TExpToken* node) {
  return node != nullptr && node->Kind == ekConstant && node->IsNull && !node->IsParameter;
}
// An OR at the top of the condition, looking through NOT (which inverts the answer).
bool IsOrCondition(const TExpToken* node);
// The comparison that holds with its operands swapped: "a < b" is "b > a"; = and <>
// stay as they are.
inline uint8_t MirroredComparison(uint8_t op) {
  switch (op) {
    case eoGreater: return eoLess;
    case eoLess: return eoGreater;
    case eoGreaterEqual: return eoLessEqual;
    case eoLessEqual: return eoGreaterEqual;
    default: return op;
  }
}

}  // namespace korvel

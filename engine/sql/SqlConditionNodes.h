#pragma once
// The shapes of condition nodes the join planner, the WHERE placement and the join
// binding look for, and the mirror of a comparison whose operands change places.

#include <cstdint>

#include "engine/expr/ExpressionPredicates.h"
#include "engine/expr/TExpToken.h"

namespace korvel {

inline bool IsComparisonNode(const TExpToken* node) {
  return node != nullptr && node->Kind == ekBinary && node->Operator >= eoEqual && node->Operator <= eoLessEqual;
}

inline bool IsJunctionNode(const TExpToken* node) {
  return node != nullptr && node->Kind == ekBinary && (node->Operator == eoAnd || node->Operator == eoOr);
}

inline bool IsNotNode(const TExpToken* node) {
  return node != nullptr && node->Kind == ekUnary && node->Operator == eoNot;
}

}  // namespace korvel

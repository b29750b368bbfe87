#pragma once
// The shapes of condition nodes the join planner, the WHERE placement and the join
// binding look for, and the mirror of a comparison whose operands change places.

#include <cstdint>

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

// "a < b" is "b > a": = and <> stay, the order tests turn round.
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

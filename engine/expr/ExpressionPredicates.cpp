#include "engine/expr/ExpressionPredicates.h"

#include <algorithm>

namespace korvel {

bool HasColumnReference(const TExpToken* node) {
  if (node == nullptr) return false;
  switch (node->Kind) {
    case ekColumn: return true;
    case ekUnary: return HasColumnReference(node->Child);
    case ekBinary:
    case ekPartialCompare: return HasColumnReference(node->Child) || HasColumnReference(node->Right);
    case ekFunction:
    case ekPredicate:
      return std::any_of(node->Arguments.begin(), node->Arguments.end(),
                         [](const TExpToken* argument) { return HasColumnReference(argument); });
    default: return false;
  }
}

}  // namespace korvel

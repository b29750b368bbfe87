#pragma once
// Small questions asked of expression trees by the filter and SQL layers.

#include "engine/expr/TExpToken.h"

namespace korvel {

// True when the subtree refers to a column: a column node does; a unary operator
// asks its operand, a binary operator or partial compare either operand, a function
// call or predicate any argument; constants and sub-selects do not.
bool HasColumnReference(const TExpToken* node);

}  // namespace korvel

#pragma once
// Operations on whole expression trees shared by the parser, the checker, the
// evaluator, the filters and the SQL executor: freeing, deep copy, structural
// comparison, the map from aggregate names to their codes, and the two questions the
// filter optimiser asks of a node. The byte images are in ExpressionImage.h.

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/expr/TExpToken.h"

namespace korvel {

// The deepest tree the parser and the image loader make: a text or image nested
// deeper is refused. The checker may add a level (a boolean test) under the root
// and under each NOT, AND and OR, so the routines that walk a tree by recursion
// (checking, preparing, evaluating, saving) must manage twice this depth: they do
// so in a few MiB of stack, also in a debug build under the address sanitizer.
constexpr int32_t kMaxExpressionDepth = 512;

// Levels from the root to the deepest node (Child, Right, Third and the arguments);
// 0 for nullptr. It walks with a stack of its own, so any tree can be measured.
int32_t ExpressionDepth(const TExpToken* tree);

// Returns a whole tree to the pool (operands, third operand and arguments included)
// and sets the variable to nullptr; nullptr is ignored. Any depth: a tree abandoned
// half-built may be deeper than the limit.
void FreeExpression(TExpToken*& tree);
void FreeExpressionTree(TExpToken*& tree);

// Deep copy from pool nodes, of any depth; nullptr for nullptr. The third operand is
// not copied.
TExpToken* CloneExpression(const TExpToken* tree);
TExpToken* CloneExpressionTree(const TExpToken* tree);

// Kind, operator, column and correlation names (ignoring ASCII case), parameter
// flag, prefix length, ignore-case flag, type, subtype, size and scale agree, and
// for constants the null flags and the value bytes over the size. Operands and
// arguments are not compared.
bool SameExpressionNode(const TExpToken* a, const TExpToken* b);
// Both nullptr, or the same trees node by node: operands, then the arguments
// position by position. Any depth.
bool SameExpression(const TExpToken* a, const TExpToken* b);
bool SameExpressionTree(const TExpToken* a, const TExpToken* b);

// 23 SUM, 24 RUNSUM, 25 COUNT, 26 MIN, 27 MAX, 28 AVG (ignoring case); 0 otherwise.
uint8_t AggregateCodeOf(std::string_view name);

// A function node UPPER with exactly one argument, a column reference: the filter
// optimiser matches it against case-insensitive indexes.
bool IsUpperColumnCall(const TExpToken* node);
// A function node TEXTSEARCH.
bool IsTextSearchCall(const TExpToken* node);

// Holds a tree while it is being built and frees it if the build is abandoned.
struct ExpressionDeleter {
  void operator()(TExpToken* tree) const { FreeExpression(tree); }
};
using ExpressionHolder = std::unique_ptr<TExpToken, ExpressionDeleter>;

}  // namespace korvel

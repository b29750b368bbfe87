#pragma once
// Constant folding: a filter or SQL condition is prepared once, before it is
// evaluated for every record. The prepared copy holds every operand that refers to
// no column as a ready constant in the type of the operand it is compared with, and
// string equality with a trailing "*" or LIKE with a single trailing "%" as prefix
// (partial) compares, which the filter optimiser can answer from an index.

#include <functional>

#include "engine/expr/TExpToken.h"

namespace korvel {

// Evaluates a sub-tree that refers to no column and returns its value as a new node
// from the pool. The expression evaluator provides it, bound to the owner (cursor or
// statement), the owner's column callback and the table's language and sort id.
using ConstantEvaluator = std::function<TExpToken*(const TExpToken& expression)>;

// The value of `expression`, evaluated once, as a new node from the pool. A NULL or
// string value, or one already of the type of `other`, is returned as evaluated; a
// number, date or timestamp is converted to the type, subtype and scale of `other`
// (ConvertNumericValue). A value that type cannot hold (70000 against a small
// integer) raises EConvertError. Whatever the evaluation raises passes on.
TExpToken* EvaluateConstantAs(const TExpToken& other, const TExpToken& expression, const ConstantEvaluator& evaluate);
// The evaluated `value` is kept as it is against `other` (EvaluateConstantAs's rule).
bool KeepsEvaluatedType(const TExpToken& value, const TExpToken& other);

// A prepared copy of a type-checked tree, made of pool nodes; the caller frees it
// with FreeExpression. `caseInsensitive` makes string equalities ignore case;
// `noPartialCompare` keeps a trailing "*" part of the compared text (the SQL
// executor sets it: "*" means nothing special in SQL). The source tree is not
// changed. On an error no half-made copy is left behind.
TExpToken* PrepareExpression(const TExpToken* tree, const ConstantEvaluator& evaluate, bool caseInsensitive,
                             bool noPartialCompare);

}  // namespace korvel

#pragma once
// The evaluator: the value of a type-checked expression tree (CheckExpression.h) for
// one record. Filters run it for every candidate record, the SQL executor for
// conditions, result columns and update values, the cursor for computed fields, and
// constant folding once per constant sub-expression. Column values, text searches
// and sub-selects are reached through the owner (TExpressionLinks.h).
//
// NULL rules. Arithmetic on NULL gives NULL (a NULL text counts as empty in string
// concatenation), as does a division by zero. A comparison with NULL is never true,
// except the null tests: "x IS NULL" and "x IS NOT NULL" reach the evaluator as
// x = NULL and x <> NULL, so an explicit NULL (type 0) on either side of = or <>
// tests the other side's null flag. Integer overflow wraps; a floating or currency
// overflow or an invalid floating operation raises an engine error rather than
// storing an infinity or a NaN.

#include <cstdint>

#include "engine/expr/PrepareExpression.h"
#include "engine/expr/TExpToken.h"
#include "engine/expr/TExpressionLinks.h"

namespace korvel {

// A new value node from the pool (kind 5, or 4 for a sub-select) holding the value;
// the caller releases it with ReleaseExpToken. `columns` may be empty: a column is
// then an internal error unless it is a string constant taken for a column name.
TExpToken* EvaluateExpression(const TExpToken* tree, const void* recordData, TExpressionLinks* owner,
                              const ColumnReader& columns, uint16_t languageId, uint16_t sortId);

// The evaluator that constant folding (PrepareExpression.h) runs once per constant
// sub-expression, bound to the owner, its column reader and the table's language
// and sort id; constants are evaluated without a record.
ConstantEvaluator BindConstantEvaluator(TExpressionLinks* owner, ColumnReader columns, uint16_t languageId,
                                        uint16_t sortId);

// IS NULL, IS NOT NULL, NOT, minus and plus of an evaluated operand into `result`,
// whose type is already set.
void EvaluateUnaryOperator(uint8_t op, const TExpToken& operand, TExpToken& result);
// Comparisons and arithmetic of evaluated operands into `result`, whose type,
// subtype, size and scale are already set; boolean results are 1 or 0.
void EvaluateBinaryOperator(uint8_t op, const TExpToken& left, const TExpToken& right, uint16_t languageId,
                            uint16_t sortId, TExpToken& result);
// = or <> over the first `partialLength` bytes of two texts (whole texts for 0),
// ignoring case when asked; other operand types as EvaluateBinaryOperator.
void EvaluatePartialCompare(uint8_t op, uint16_t partialLength, bool ignoreCase, const TExpToken& left,
                            const TExpToken& right, uint16_t languageId, uint16_t sortId, TExpToken& result);
// Copies `value` into `result` in the result's type, size and scale.
void CastValue(TExpToken& result, const TExpToken& value);

// The engine error of a floating or currency overflow or an invalid floating
// operation (error 11949 with the run-time's words as its message).
[[noreturn]] void RaiseArithmeticError(bool overflow);

}  // namespace korvel

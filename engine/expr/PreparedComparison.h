#pragma once
// TPreparedComparison: the last filter of the form "column <comparison> integer"
// ("ID = 5") that a cursor checked and prepared, kept so that the next such filter on
// the same column, with the same comparison and only another integer, is made from it
// without checking and preparing its tree again: a program that narrows a table to one
// key after another sets such a filter at every key.
//
// Checking and preparing that form depend on the integer by its type alone: the check
// resolves the column and types the comparison, the preparation copies both nodes and
// evaluates the constant, which it keeps as evaluated when its type is the column's.
// So the kept nodes and the new integer evaluated are what a check and a preparation
// give, while the column still resolves as it did and the evaluated integer still has
// the column's type; both are tested each time. Any other tree is checked and
// prepared.

#include <cstdint>
#include <string_view>

#include "engine/base/EngineRelease.h"
#include "engine/expr/CheckExpression.h"
#include "engine/expr/ExpressionTree.h"
#include "engine/expr/PrepareExpression.h"

namespace korvel {

class TPreparedComparison {
 public:
  // Whether a tree as the parser made it has the form.
  static bool HasForm(const TExpToken& parsed);
  // The prepared tree of `parsed` (as the parser made it), a new one the caller frees,
  // when it is the kept form with only its integer changed; nullptr otherwise. `options`
  // stands for the preparation's options.
  TExpToken* Prepare(const TExpToken& parsed, const ColumnResolver& columns, const ConstantEvaluator& evaluate,
                     uint32_t options);
  // Keeps the prepared tree of `parsed` (a copy made before the check), or forgets the
  // kept one when the two are not of the form.
  void Keep(ExpressionHolder parsed, const TExpToken& prepared, uint32_t options);

 private:
  ExpressionHolder parsed_;
  ExpressionHolder prepared_;
  uint32_t options_ = 0;
  EngineRelease release_{};
};

}  // namespace korvel

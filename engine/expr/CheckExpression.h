#pragma once
// The type check of a parsed expression tree. It runs once before a tree is used:
// it resolves column references through the owner's column callback, turns string
// constants that name a column into column references where asked, converts date,
// time and timestamp texts compared with such values into stored values, gives every
// node its result type, subtype, size and scale (ExpressionTypeRules.h), and turns
// bare boolean operands into comparisons with True. The first broken rule raises an
// engine error with the caller's code (10051 for filters, 11949 for SQL) whose
// message names the offending piece and ends with the place of the expression.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/expr/TExpToken.h"
#include "engine/expr/TExpressionLinks.h"

namespace korvel {

class TExpressionChecker {
 public:
  // `columns` may be empty (no callback), `owner` nullptr. `context` is the caller's
  // name for the place of the expression ("filter expression", "HAVING clause"). The
  // texts must outlive the checker.
  TExpressionChecker(uint16_t errorCode, std::string_view databaseName, std::string_view tableName,
                     ColumnResolver columns, TExpressionLinks* owner, std::string_view context);

  // Types `node` and its subtree; `parent` becomes its parent link.
  void Check(bool resolveStrings, bool booleanTests, TExpToken* parent, TExpToken* node);
  // Sets a CAST node's size and scale from its target type and type arguments.
  void CheckCastTarget(TExpToken& node);
  // IF, IFNULL, COALESCE: the node's type from its alternatives (the arguments from
  // `firstAlternative` on).
  void UnifyArgumentTypes(std::string_view name, TExpToken& node, int32_t firstAlternative);

  // Raises the caller's error code with `message` + " in " + context.
  [[noreturn]] void Fail(std::string_view message) const;
  // Raises `message` as given (for the few texts not ending in " in " + context).
  [[noreturn]] void RaiseMessage(std::string_view message) const;
  std::string_view Context() const { return context_; }

 private:
  void ResolveStringAsColumn(TExpToken& node);
  void CheckColumn(TExpToken& node);
  void CheckSubSelect(TExpToken& node);
  void CheckUnary(TExpToken& node, bool resolveStrings, bool booleanTests);
  void CheckBinary(TExpToken& node, bool resolveStrings, bool booleanTests);
  void RevertStringConstant(TExpToken& node);
  void ConvertDateText(const TExpToken& dated, TExpToken& text);
  void CheckFunction(TExpToken& node, bool resolveStrings, bool booleanTests);
  void CheckAggregate(TExpToken& node, bool resolveStrings, bool booleanTests);
  void CheckTextFunction(TExpToken& node, bool resolveStrings, bool booleanTests);
  void CheckSearchFunction(TExpToken& node, bool resolveStrings, bool booleanTests);
  void CheckCast(TExpToken& node, bool resolveStrings, bool booleanTests);
  void CheckExtract(TExpToken& node, bool resolveStrings, bool booleanTests);
  void CheckConditional(TExpToken& node, bool resolveStrings, bool booleanTests);
  void CheckNumberFunction(TExpToken& node, bool resolveStrings, bool booleanTests);
  void CheckTextSearch(TExpToken& node, bool resolveStrings, bool booleanTests);
  void CheckAutoInc(TExpToken& node);
  void CheckPredicate(TExpToken& node, bool resolveStrings, bool booleanTests);
  void ApplyBooleanTest(TExpToken& node, bool booleanTests);
  // Types argument `index` of `node`; a missing argument is left alone.
  TExpToken* CheckArgument(TExpToken& node, int32_t index, bool resolveStrings, bool booleanTests);

  // The names are the caller's, who keeps them while the checker lives: a check runs
  // each time a filter is set, and copying them cost an allocation there.
  uint16_t errorCode_;
  std::string_view databaseName_;
  std::string_view tableName_;
  ColumnResolver columns_;
  TExpressionLinks* owner_;
  std::string_view context_;
};

// The whole check in one call; a tree deeper than kMaxExpressionDepth is refused
// with "Expression is nested too deeply".
void CheckExpression(uint16_t errorCode, std::string_view databaseName, std::string_view tableName,
                     bool resolveStrings, bool booleanTests, const ColumnResolver& columns, TExpressionLinks* owner,
                     TExpToken* parent, TExpToken* node, std::string_view context);

// Rewrites the node in place into (node = True): its contents move to a new node
// from the pool, which becomes the left operand.
void MakeBooleanTest(TExpToken& node);

// The text in single quotes, as messages name the pieces of an expression.
std::string QuotedText(std::string_view text);

// "expression" for operators, "column", "constant", "function"; "" for other kinds.
std::string_view KindWord(const TExpToken& node);

}  // namespace korvel

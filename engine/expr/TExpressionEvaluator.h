#pragma once
// TExpressionEvaluator: one evaluation of a tree for one record, holding what every
// step needs (record, owner, column reader, language and sort id). Used by
// EvaluateExpression; the public operations are in EvaluateExpression.h.

#include <cstdint>

#include <memory>

#include "engine/expr/TExpToken.h"
#include "engine/expr/TExpTokenStack.h"
#include "engine/expr/TExpressionLinks.h"

namespace korvel {

// Holds one value node and returns it alone to the pool: while a result is being
// computed it still links to the evaluated tree's operands, which must survive.
struct ValueNodeDeleter {
  void operator()(TExpToken* node) const { ReleaseExpToken(node); }
};
using ValueHolder = std::unique_ptr<TExpToken, ValueNodeDeleter>;

class TExpressionEvaluator {
 public:
  TExpressionEvaluator(const void* recordData, TExpressionLinks* owner, const ColumnReader& columns,
                       uint16_t languageId, uint16_t sortId)
      : record_(recordData), owner_(owner), columns_(columns), languageId_(languageId), sortId_(sortId) {}

  // A new result node from the pool with the value of `node`.
  ValueHolder Evaluate(const TExpToken& node);

 private:
  void EvaluateBinary(const TExpToken& node, TExpToken& result);
  static bool AnswerNullTest(const TExpToken& node, const TExpToken& left, const TExpToken& right,
                             TExpToken& result);
  void EvaluateLogical(const TExpToken& node, TExpToken& result);
  void EvaluateColumn(const TExpToken& node, TExpToken& result);
  void EvaluatePredicate(const TExpToken& node, TExpToken& result);
  bool EvaluateInSelect(const TExpToken& node, TExpToken& result);
  bool Compares(uint8_t op, const TExpToken& left, const TExpToken& right);
  // Functions (EvaluateFunctions.cpp).
  void EvaluateFunction(const TExpToken& node, TExpToken& result);
  void EvaluateTextFunction(const TExpToken& node, TExpToken& result);
  void EvaluateExtract(const TExpToken& node, TExpToken& result);
  void EvaluateConditional(const TExpToken& node, TExpToken& result);
  void EvaluateNumberFunction(const TExpToken& node, TExpToken& result);
  void EvaluateTableFunction(const TExpToken& node, TExpToken& result);
  ValueHolder EvaluateArgument(const TExpToken& node, int32_t index);

  const void* record_;
  TExpressionLinks* owner_;
  const ColumnReader& columns_;
  uint16_t languageId_;
  uint16_t sortId_;
};

}  // namespace korvel

#pragma once
// The value of one side of a check rule and the comparison of two sides. Cells,
// chains of cells and whole numbers are exact decimals, so 100.1 - 100 = 0.1 holds;
// a prefixed term (%, D, M, N, W) is the formula engine's double. Two doubles compare
// as a reader sees them: "=" by their texts in the general float format (15
// significant digits), the orderings by value. A double against an exact value is
// read at its 15 significant digits.

#include <cstdint>
#include <string>

#include "stats/CellDecimal.h"

namespace stats {

enum class RuleOperator { GreaterEqual, LessEqual, Greater, Less, Equal };

// The operators as written, in the order a rule is searched for them.
inline constexpr RuleOperator kRuleOperators[] = {RuleOperator::GreaterEqual, RuleOperator::LessEqual,
                                                  RuleOperator::Greater, RuleOperator::Less, RuleOperator::Equal};
const char* RuleOperatorText(RuleOperator op);
// The sign of a failure (GBK): "≠" for "=", "<" for ">=", "≯" for ">", ">" for "<=",
// "≮" for "<".
const std::string& FailureSign(RuleOperator op);

// A double in the general float format: up to 15 significant digits, plain while
// the value has at most 15 digits before the point and is at least 0.00001 in size,
// else scientific ("1E20", "1.5E-7").
std::string GeneralFloatText(double value);

// Whether an order of the two sides (negative, 0, positive: left below, equal to or
// above right) satisfies the operator.
bool OrderHolds(int order, RuleOperator op);

class RuleValue {
 public:
  RuleValue() = default;  // exact zero
  static RuleValue Exact(const CellDecimal& value);
  static RuleValue Whole(int64_t value);
  static RuleValue Binary(double value);

  bool IsExact() const { return exact_; }
  // Exact values plain ("0.1", "-12"), doubles in the general float format.
  std::string Text() const;
  // Rounded to two decimals, halves to even: 0.125 gives 0.12, 2.675 gives 2.68.
  // A double is rounded from its 15-significant-digit decimal; the result is exact.
  RuleValue RoundedToCents() const;

  friend bool RuleHolds(const RuleValue& left, RuleOperator op, const RuleValue& right);

 private:
  // The exact value, a double read at 15 significant digits.
  CellDecimal Decimal() const;

  bool exact_ = true;
  CellDecimal decimal_;
  double binary_ = 0;
};

}  // namespace stats

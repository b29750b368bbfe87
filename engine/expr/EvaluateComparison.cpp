// Comparisons of the evaluator, and the dispatch of binary operators.
#include <optional>

#include "engine/base/EngineDates.h"
#include "engine/base/KeyBytes.h"
#include "engine/base/LocaleRoutines.h"
#include "engine/expr/EvaluateExpression.h"
#include "engine/expr/ExpTokenBuilders.h"
#include "engine/expr/ExpressionTypeRules.h"
#include "engine/expr/ExpressionValues.h"

namespace korvel {

// Defined in EvaluateArithmetic.cpp and declared by hand here, so a change to its signature must
// be made in both places.
void EvaluateArithmetic(uint8_t op, const TExpToken& left, const TExpToken& right, TExpToken& result);

namespace {

// Type 15 is the second bytes type, which ConvertFieldData also treats like bytes.
bool IsBytes(uint8_t type) { return type == edtBytes || type == 15; }
// An explicit NULL: the NULL constant (type 0), as IS NULL puts it on the right.
bool IsNullLiteral(const TExpToken& node) { return node.IsNull && node.DataType == edtUnknown; }

// Two comparisons and no subtraction, since a difference of large values could overflow.
template <typename T>
int Sign(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// A date counts as its midnight. Any other node is read as a float, so only dates and timestamps
// may be passed.
double StampOf(const TExpToken& node) {
  return node.DataType == edtDate ? static_cast<double>(IntegerValue(node)) * kMillisecondsPerDay : FloatValue(node);
}

std::optional<int> CompareNumbers(const TExpToken& left, const TExpToken& right) {
  uint8_t l = left.DataType;
  uint8_t r = right.DataType;
  // BCD is tested first because it decides the unit. Against a float, both sides become doubles in
  // currency units, so 1.5 is compared as 1.5 * kCurrencyOne; against other numbers the wide
  // integer form keeps the comparison exact.
  if (l == edtBCD || r == edtBCD) {
    if (l == edtFloat || r == edtFloat) {
      double a = l == edtBCD ? static_cast<double>(CurrencyValue(left)) : NumberAsFloat(left) * kCurrencyOne;
      double b = r == edtBCD ? static_cast<double>(CurrencyValue(right)) : NumberAsFloat(right) * kCurrencyOne;
      return Sign(a, b);
    }
    return Sign(WideCurrencyValue(left), WideCurrencyValue(right));
  }
  if (l == edtFloat || r == edtFloat) return Sign(NumberAsFloat(left), NumberAsFloat(right));
  // Whole numbers are compared as integers, because doubles would merge neighbouring large values.
  return Sign(IntegerValue(left), IntegerValue(right));
}

// -1, 0 or 1 for two non-NULL values of comparable types; nothing for a pair that
// does not compare. Booleans and bytes only compare for equality.
std::optional<int> CompareValues(const TExpToken& left, const TExpToken& right, bool equality,
                                 uint16_t languageId, uint16_t sortId) {
  uint8_t l = left.DataType;
  uint8_t r = right.DataType;
  if (IsTextValue(left)) {
    if (!IsTextValue(right)) return std::nullopt;
    return CompareTextLocale(languageId, sortId, ValueText(left), false, ValueText(right));
  }
  if ((l == edtDate || l == edtTimeStamp) && (r == edtDate || r == edtTimeStamp)) {
    if (l == edtDate && r == edtDate) return Sign(IntegerValue(left), IntegerValue(right));
    // With a date on one side, equality holds only for a timestamp at exactly midnight of that
    // day.
    return Sign(StampOf(left), StampOf(right));
  }
  if (l == edtTime && r == edtTime) return Sign(IntegerValue(left), IntegerValue(right));
  if (IsNumberType(l) && IsNumberType(r)) return CompareNumbers(left, right);
  if (!equality) return std::nullopt;
  // Any nonzero word is true, so 1 and 2 are equal here. The 1 returned for unequal values only
  // means different, not greater.
  if (l == edtBoolean && r == edtBoolean) return (IntegerValue(left) != 0) == (IntegerValue(right) != 0) ? 0 : 1;
  if (IsBytes(l) && IsBytes(r)) {
    // The left value's size sets how many bytes are compared, limited by both capacities. The
    // lower bound of 0 keeps a negative size from turning into a huge count in the cast.
    int32_t count = std::min({left.DataSize, left.ValueCapacity(), right.ValueCapacity()});
    return CompareKeyBytes(left.Value.data(), right.Value.data(), static_cast<uint16_t>(std::max(count, 0)), false);
  }
  return std::nullopt;
}

// Any operator not listed is answered as <=, so only the six comparison operators may be passed.
bool Holds(uint8_t op, int order) {
  switch (op) {
    case eoEqual: return order == 0;
    case eoNotEqual: return order != 0;
    case eoGreater: return order > 0;
    case eoLess: return order < 0;
    case eoGreaterEqual: return order >= 0;
    default: return order <= 0;  // eoLessEqual
  }
}

bool Compare(uint8_t op, const TExpToken& left, const TExpToken& right, uint16_t languageId, uint16_t sortId) {
  bool equality = op == eoEqual || op == eoNotEqual;
  if (equality && (IsNullLiteral(left) || IsNullLiteral(right))) {
    // The null tests: x = NULL is x IS NULL, x <> NULL is x IS NOT NULL.
    bool bothNull = left.IsNull && right.IsNull;
    return op == eoEqual ? bothNull : !bothNull;
  }
  // A typed NULL satisfies no comparison: with a NULL column y and a value x, both x = y and x <>
  // y are false.
  if (left.IsNull || right.IsNull) return false;
  std::optional<int> order = CompareValues(left, right, equality, languageId, sortId);
  // A pair that does not compare is false for every operator, <> included.
  return order.has_value() && Holds(op, *order);
}

}  // namespace

void EvaluateBinaryOperator(uint8_t op, const TExpToken& left, const TExpToken& right, uint16_t languageId,
                            uint16_t sortId, TExpToken& result) {
  // Relies on the comparison operators having consecutive codes from eoEqual to eoLessEqual.
  if (op >= eoEqual && op <= eoLessEqual) {
    SetBooleanResult(result, Compare(op, left, right, languageId, sortId));
  } else if (op == eoAnd || op == eoOr) {
    // Both operands were evaluated before this call, so the order of the two sides does not decide
    // whether one is skipped.
    bool l = IntegerValue(left) != 0;
    bool r = IntegerValue(right) != 0;
    SetBooleanResult(result, op == eoAnd ? (l && r) : (l || r));
  } else {
    EvaluateArithmetic(op, left, right, result);
  }
}

void EvaluatePartialCompare(uint8_t op, uint16_t partialLength, bool ignoreCase, const TExpToken& left,
                            const TExpToken& right, uint16_t languageId, uint16_t sortId, TExpToken& result) {
  // Nulls answer as they do for = and <>.
  if (!IsTextValue(left) || !IsTextValue(right) || left.IsNull || right.IsNull) {
    EvaluateBinaryOperator(op, left, right, languageId, sortId, result);
    return;
  }
  std::string_view a = ValueText(left);
  std::string_view b = ValueText(right);
  // A length of 0 compares the whole texts. With length 3, "ABCDEF" and "ABCXYZ" are both cut to
  // "ABC" and are equal.
  if (partialLength > 0) {
    a = CutGbkText(a, partialLength);
    b = CutGbkText(b, partialLength);
  }
  bool equal = CompareTextLocale(languageId, sortId, a, ignoreCase, b) == 0;
  // Any operator other than eoEqual is answered as <>, so ordering operators do not belong here.
  SetBooleanResult(result, op == eoEqual ? equal : !equal);
}

}  // namespace korvel

// Arithmetic and the unary operators of the evaluator.
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/base/EngineDates.h"
#include "engine/base/EngineErrors.h"
#include "engine/expr/EvaluateExpression.h"
#include "engine/expr/ExpressionTypeRules.h"
#include "engine/expr/ExpressionValues.h"

namespace korvel {
namespace {

using Wide = WideCurrency;

bool IsWhole(uint8_t type) { return IsIntegerType(type) || type == edtLargeInt; }

// The low 32 bits of a whole number, as date and time arithmetic adds them.
int32_t Low32(const TExpToken& node) { return WrapToInteger(IntegerValue(node)); }

// Results are checked after the operation: 1E308 * 10 becomes infinity and is raised as an
// overflow, while a NaN is raised as an invalid operation.
double CheckedFloat(double value) {
  if (std::isnan(value)) RaiseArithmeticError(false);
  if (std::isinf(value)) RaiseArithmeticError(true);
  return value;
}

// Sums and products are formed in the wider type, so the range can be tested before the value is
// narrowed.
Currency CheckedCurrency(Wide value) {
  if (value > std::numeric_limits<Currency>::max() || value < std::numeric_limits<Currency>::min()) {
    RaiseArithmeticError(true);
  }
  return static_cast<Currency>(value);
}

// numerator / denominator rounded to a whole count, halves to the even neighbour.
Wide DivideRoundingHalfEven(Wide numerator, Wide denominator) {
  // A positive denominator lets the remainder tests below work with one sign only.
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  Wide quotient = numerator / denominator;
  Wide remainder = numerator % denominator;
  // C++ division truncates toward zero, so a negative remainder is turned into a floor division
  // with a remainder from 0 up to the denominator. For -7 / 2, quotient -3 and remainder -1 become
  // -4 and 1.
  if (remainder < 0) {
    quotient -= 1;
    remainder += denominator;
  }
  Wide twice = remainder * 2;
  // On an exact half only an odd quotient moves up: 5 / 2 stays 2, 7 / 2 goes from 3 to 4, and -7
  // / 2 stays at the -4 reached above.
  if (twice > denominator || (twice == denominator && (quotient & 1) != 0)) quotient += 1;
  return quotient;
}

// The milliseconds may be negative or exceed a day; the sum still gives the right count.
double JoinStamp(int64_t day, int64_t milliseconds) {
  return static_cast<double>(day) * kMillisecondsPerDay + static_cast<double>(milliseconds);
}

void SetResultInteger(TExpToken& result, int64_t value) {
  result.IsNull = 0;
  SetIntegerValue(result, value);
}
void SetResultFloat(TExpToken& result, double value) {
  result.IsNull = 0;
  SetFloatValue(result, CheckedFloat(value));
}

// The divisor is tested in its own type, so a fraction such as 0.5 is not mistaken for zero.
bool IsZero(const TExpToken& node) {
  if (node.DataType == edtFloat) return NumberAsFloat(node) == 0.0;
  if (node.DataType == edtBCD) return CurrencyValue(node) == 0;
  return IntegerValue(node) == 0;
}

// Date, time and timestamp arithmetic; false when neither operand is one.
bool DateTimeArithmetic(uint8_t op, const TExpToken& left, const TExpToken& right, TExpToken& result) {
  bool leftDated = IsDateTimeType(left.DataType);
  bool rightDated = IsDateTimeType(right.DataType);
  if (!leftDated && !rightDated) return false;
  // Addition works in either order, so 5 + date and date + 5 take the same path.
  const TExpToken& dated = leftDated ? left : right;
  const TExpToken& other = leftDated ? right : left;
  if (op == eoAdd) {
    if (dated.DataType == edtTimeStamp) {
      // The number counts days for a timestamp, so only the day part moves and the time of day is
      // kept.
      TimeStampParts parts = SplitTimeStampValue(FloatValue(dated));
      SetResultFloat(result, JoinStamp(WrapToInteger(parts.day + Low32(other)), parts.milliseconds));
    } else {
      // The number is added in the unit of the stored value: days for a date, milliseconds for a
      // time.
      SetResultInteger(result, WrapToInteger(IntegerValue(dated) + Low32(other)));
    }
    return true;
  }
  // Subtraction: the left operand is the date, time or timestamp.
  if (left.DataType == edtTimeStamp) {
    TimeStampParts parts = SplitTimeStampValue(FloatValue(left));
    switch (right.DataType) {
      // The right operand's type picks the unit: subtracting a date gives whole days and ignores
      // the time of day, and subtracting a time gives the difference of the two times of day in
      // milliseconds.
      case edtDate: SetResultInteger(result, WrapToInteger(parts.day - IntegerValue(right))); break;
      case edtTime: SetResultInteger(result, WrapToInteger(parts.milliseconds - IntegerValue(right))); break;
      case edtTimeStamp: {
        // The result is a span in milliseconds. Day 2 at 01:00 minus day 1 at 23:00 is one day
        // (86400000) plus 3600000 - 82800000, which makes 7200000, or two hours.
        TimeStampParts subtrahend = SplitTimeStampValue(FloatValue(right));
        SetResultFloat(result, JoinStamp(parts.day - subtrahend.day, parts.milliseconds - subtrahend.milliseconds));
        break;
      }
      default: SetResultFloat(result, JoinStamp(WrapToInteger(parts.day - Low32(right)), parts.milliseconds)); break;
    }
    return true;
  }
  int64_t subtrahend = right.DataType == left.DataType ? IntegerValue(right) : Low32(right);
  SetResultInteger(result, WrapToInteger(IntegerValue(left) - subtrahend));
  return true;
}

// Currency values are whole counts of 1 / kCurrencyOne, and each branch must end with that factor
// applied exactly once. The sums are done in Wide, and the range is checked before the result is
// changed.
void CurrencyArithmetic(uint8_t op, const TExpToken& left, const TExpToken& right, TExpToken& result) {
  bool leftBcd = left.DataType == edtBCD;
  bool rightBcd = right.DataType == edtBCD;
  Wide l = WideCurrencyValue(left);
  Wide r = WideCurrencyValue(right);
  Wide value = 0;
  switch (op) {
    case eoAdd: value = l + r; break;
    case eoSubtract: value = l - r; break;
    case eoMultiply:
      // Two scaled factors carry the unit twice, so one is divided out: with a unit of 10000, 1.5
      // * 2 is 15000 * 20000 / 10000 = 30000. With a whole operand the unscaled IntegerValue is
      // used, so the product is exact and needs no rounding.
      if (leftBcd && rightBcd) {
        value = DivideRoundingHalfEven(l * r, kCurrencyOne);
      } else {
        value = leftBcd ? l * IntegerValue(right) : IntegerValue(left) * r;
      }
      break;
    default:  // division; a zero divisor was handled before
      // Dividing two scaled values cancels the unit, so the numerator is multiplied by it first: 1
      // / 3 is 10000 * 10000 / 30000 = 3333, or 0.3333. A whole divisor leaves the unit in place,
      // and a whole dividend needs it twice, once for its own scaling.
      if (leftBcd && rightBcd) {
        value = DivideRoundingHalfEven(l * kCurrencyOne, r);
      } else if (leftBcd) {
        value = DivideRoundingHalfEven(l, IntegerValue(right));
      } else {
        value = DivideRoundingHalfEven(Wide{IntegerValue(left)} * kCurrencyOne * kCurrencyOne, r);
      }
      break;
  }
  Currency currency = CheckedCurrency(value);
  // The result takes the scale of its BCD operand, the left one when both are.
  uint8_t scale = result.Scale;
  // SetCurrencyValue takes no scale argument, so the operand's scale is lent to the result node
  // for the call and the node's own scale is put back afterwards.
  result.Scale = leftBcd ? left.Scale : right.Scale;
  result.IsNull = 0;
  SetCurrencyValue(result, currency);
  result.Scale = scale;
}

void FloatArithmetic(uint8_t op, const TExpToken& left, const TExpToken& right, TExpToken& result) {
  double l = NumberAsFloat(left);
  double r = NumberAsFloat(right);
  switch (op) {
    case eoAdd: SetResultFloat(result, l + r); break;
    case eoSubtract: SetResultFloat(result, l - r); break;
    case eoMultiply: SetResultFloat(result, l * r); break;
    default: SetResultFloat(result, l / r); break;
  }
}

// Unsigned arithmetic makes overflow wrap where signed overflow would be undefined. Results that
// are not large integers are then reduced to 32 bits, so 2147483647 + 1 gives -2147483648.
// Division does not come here, because EvaluateArithmetic sends it to FloatArithmetic.
void WholeArithmetic(uint8_t op, const TExpToken& left, const TExpToken& right, TExpToken& result) {
  uint64_t l = static_cast<uint64_t>(IntegerValue(left));
  uint64_t r = static_cast<uint64_t>(IntegerValue(right));
  uint64_t value = op == eoAdd ? l + r : op == eoSubtract ? l - r : l * r;
  if (result.DataType == edtLargeInt) {
    SetResultInteger(result, static_cast<int64_t>(value));
  } else {
    SetResultInteger(result, WrapToInteger(static_cast<int64_t>(value)));
  }
}

}  // namespace

void RaiseArithmeticError(bool overflow) {
  ErrorContext context;
  context.message = overflow ? "Floating point overflow" : "Invalid floating point operation";
  RaiseErrorWithContext(KORVEL_SQLPARSE, context);
}

// Arithmetic of + - * /, called by EvaluateBinaryOperator.
void EvaluateArithmetic(uint8_t op, const TExpToken& left, const TExpToken& right, TExpToken& result) {
  // Joining comes before the NULL test, so the result is marked as not NULL whatever the operands
  // hold.
  if (op == eoAdd && IsTextValue(left)) {
    std::string joined(ValueText(left));
    joined += ValueText(right);
    result.IsNull = 0;
    // The result node keeps at least the size it had before, even when the joined text is shorter.
    int32_t size = result.DataSize;
    SetValueText(result, joined);
    if (size > result.DataSize) result.SetDataSize(size);
    return;
  }
  if (left.IsNull || right.IsNull) {
    SetNullValue(result);
    return;
  }
  if (DateTimeArithmetic(op, left, right, result)) return;
  // A zero divisor gives NULL and not an error; it has to be caught before the branches below,
  // where it would reach a whole division by zero or a float check that raises.
  if (op == eoDivide && IsZero(right)) {
    SetNullValue(result);
    return;
  }
  // The result's type chooses the arithmetic, so result.DataType must be set before the call.
  // Division of whole numbers goes through floats, so 7 / 2 is computed as 3.5.
  if (result.DataType == edtBCD) {
    CurrencyArithmetic(op, left, right, result);
  } else if (result.DataType == edtFloat || op == eoDivide) {
    FloatArithmetic(op, left, right, result);
  } else if (IsWhole(left.DataType) && IsWhole(right.DataType)) {
    WholeArithmetic(op, left, right, result);
  } else {
    SetNullValue(result);  // a pair without arithmetic (the checker refuses it)
  }
}

// The null tests and NOT are answered before the NULL check, so they give a boolean even for a
// NULL operand. The other operators pass NULL on and otherwise start from a copy of the operand,
// which is already the full answer unless the operator is a negation.
void EvaluateUnaryOperator(uint8_t op, const TExpToken& operand, TExpToken& result) {
  result.IsNull = 0;
  switch (op) {
    case eoIsNull: SetBooleanValue(result, operand.IsNull != 0); return;
    case eoIsNotNull: SetBooleanValue(result, operand.IsNull == 0); return;
    case eoNot: SetBooleanValue(result, IntegerValue(operand) == 0); return;
    default: break;
  }
  if (operand.IsNull) {
    SetNullValue(result);
    return;
  }
  result.SetDataSize(operand.DataSize);
  std::copy(operand.Value.begin(), operand.Value.begin() + std::min(operand.ValueCapacity(), result.ValueCapacity()),
            result.Value.begin());
  if (op != eoNegate) return;
  switch (operand.DataType) {
    case edtFloat:
    case edtTimeStamp: SetFloatValue(result, -FloatValue(operand)); break;
    case edtLargeInt: SetIntegerValue(result, NegateLargeInt(IntegerValue(operand))); break;
    // Negation of a word wraps modulo 65536, so 1 becomes 65535.
    case edtWord: SetIntegerValue(result, static_cast<uint16_t>(0 - IntegerValue(operand))); break;
    case edtBCD: {
      // The operand's scale is lent to the result for the call, as in CurrencyArithmetic.
      uint8_t scale = result.Scale;
      result.Scale = operand.Scale;
      SetCurrencyValue(result, NegateCurrency(CurrencyValue(operand)));
      result.Scale = scale;
      break;
    }
    // The lowest 32-bit integer, -2147483648, negates to 2147483648 and wraps back to itself.
    default: SetIntegerValue(result, WrapToInteger(-IntegerValue(operand))); break;
  }
}

}  // namespace korvel

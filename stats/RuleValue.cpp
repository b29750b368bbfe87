/*
 * Carries one side of a check rule as an exact decimal or as a double, and decides whether two
 * sides satisfy an operator. Significant15 is the one way from a double to digits; both the shown
 * text and the decimal reading are built on it. RuleHolds chooses the kind of comparison from the
 * two sides and leaves the verdict to OrderHolds.
 */
#include "stats/RuleValue.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/text/Gbk.h"

namespace stats {

namespace {

// A double's 15 significant digits (trailing zeros dropped, none for zero) and the
// decimal exponent of the first one.
struct SignificantDigits {
  // 0.05 is held as digits "5" with exponent -2, 123 as "123" with exponent 2.
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// Zero, infinities and NaN return without digits, which the callers read as zero.
SignificantDigits Significant15(double value) {
  SignificantDigits result;
  if (value == 0 || !std::isfinite(value)) return result;
  char buffer[64];
  // Precision 14 counts the digits after the point; with the one before it that makes 15.
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
  std::string_view form(buffer, written.ptr - buffer);
  result.negative = form.front() == '-';
  // With the sign gone, the first digit is at index 0 and the point at index 1, as the slicing
  // below expects.
  if (result.negative) form.remove_prefix(1);
  const size_t e = form.find('e');
  result.digits = std::string(form.substr(0, 1)) + std::string(form.substr(2, e - 2));
  while (!result.digits.empty() && result.digits.back() == '0') result.digits.pop_back();
  // from_chars accepts a minus but no plus, so a plus is stepped over.
  std::from_chars(form.data() + e + 1 + (form[e + 1] == '+'), form.data() + form.size(), result.exponent);
  return result;
}

// The digits with the point placed after `before` of them (padding with zeros).
std::string PlainDecimal(const std::string& digits, int before) {
  // "5" with before -1 becomes "0.05".
  if (before <= 0) return "0." + std::string(-before, '0') + digits;
  // "12" with before 4 becomes "1200"; no point is written.
  if (before >= static_cast<int>(digits.size())) return digits + std::string(before - digits.size(), '0');
  return digits.substr(0, before) + "." + digits.substr(before);
}

int Order(const CellDecimal& a, const CellDecimal& b) {
  const auto order = a <=> b;
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

}  // namespace

const char* RuleOperatorText(RuleOperator op) {
  switch (op) {
    case RuleOperator::GreaterEqual: return ">=";
    case RuleOperator::LessEqual: return "<=";
    case RuleOperator::Greater: return ">";
    case RuleOperator::Less: return "<";
    case RuleOperator::Equal: return "=";
  }
  return "=";
}

const std::string& FailureSign(RuleOperator op) {
  // Static, because callers receive references that must outlive the call.
  static const std::string notEqual = platform::Gbk("≠"), notGreater = platform::Gbk("≯"),
                           notLess = platform::Gbk("≮"), less = "<", greater = ">";
  switch (op) {
    case RuleOperator::GreaterEqual: return less;
    case RuleOperator::LessEqual: return greater;
    case RuleOperator::Greater: return notGreater;
    case RuleOperator::Less: return notLess;
    case RuleOperator::Equal: return notEqual;
  }
  return notEqual;
}

std::string GeneralFloatText(double value) {
  const SignificantDigits s = Significant15(value);
  if (s.digits.empty()) return "0";
  std::string text = s.negative ? "-" : "";
  // Exponent 14 means 15 digits before the point, the last plain case; 0.00001 has exponent -5 and
  // is still plain.
  if (s.exponent >= -5 && s.exponent < 15) return text + PlainDecimal(s.digits, s.exponent + 1);
  text += s.digits.substr(0, 1);
  if (s.digits.size() > 1) text += "." + s.digits.substr(1);
  return text + "E" + std::to_string(s.exponent);
}

RuleValue RuleValue::Exact(const CellDecimal& value) {
  RuleValue result;
  result.decimal_ = value;
  return result;
}

RuleValue RuleValue::Whole(int64_t value) { return Exact(CellDecimal::FromCell(std::to_string(value))); }

RuleValue RuleValue::Binary(double value) {
  RuleValue result;
  // A default RuleValue is exact, so the flag must be cleared or binary_ would be ignored.
  result.exact_ = false;
  result.binary_ = value;
  return result;
}

// Always hands over plain notation, even where Text would be scientific: 1E20 goes as a 1 with
// twenty zeros.
CellDecimal RuleValue::Decimal() const {
  if (exact_) return decimal_;
  const SignificantDigits s = Significant15(binary_);
  if (s.digits.empty()) return {};
  return CellDecimal::FromCell((s.negative ? "-" : "") + PlainDecimal(s.digits, s.exponent + 1));
}

std::string RuleValue::Text() const { return exact_ ? decimal_.ToText() : GeneralFloatText(binary_); }

// Rounds on the decimal text: cut after two decimals, then step one cent away from zero if needed.
// For -0.135 the next digit is 5 with nothing beyond and the kept 3 is odd, so -0.13 becomes
// -0.14.
RuleValue RuleValue::RoundedToCents() const {
  const CellDecimal value = Decimal();
  const std::string text = value.ToText();
  const size_t point = text.find('.');
  if (point == std::string::npos || text.size() - point - 1 <= 2) return Exact(value);
  const std::string fraction = text.substr(point + 1);
  const char next = fraction[2];
  // Any nonzero digit after the 5 puts the value past the half: 0.1251 goes up to 0.13 although
  // the 2 is even.
  const bool beyondHalf = fraction.find_first_not_of('0', 3) != std::string::npos;
  const bool lastOdd = (fraction[1] - '0') % 2 == 1;
  const bool up = next > '5' || (next == '5' && (beyondHalf || lastOdd));
  CellDecimal rounded = CellDecimal::FromCell(text.substr(0, point + 3));
  if (up) {
    static const CellDecimal cent = CellDecimal::FromCell("0.01");
    // The sign is taken from the unrounded value, since -0.006 is cut to zero before the cent is
    // applied.
    rounded += value.IsNegative() ? -cent : cent;
  }
  return Exact(rounded);
}

bool OrderHolds(int order, RuleOperator op) {
  switch (op) {
    case RuleOperator::GreaterEqual: return order >= 0;
    case RuleOperator::LessEqual: return order <= 0;
    case RuleOperator::Greater: return order > 0;
    case RuleOperator::Less: return order < 0;
    case RuleOperator::Equal: return order == 0;
  }
  return false;
}

// One exact side is enough to compare both as decimals, so the double 0.1 + 0.2 equals an exact
// 0.3. Between two doubles "=" compares texts, where the same sum also reads "0.3".
bool RuleHolds(const RuleValue& left, RuleOperator op, const RuleValue& right) {
  if (left.exact_ || right.exact_) return OrderHolds(Order(left.Decimal(), right.Decimal()), op);
  if (op == RuleOperator::Equal) return GeneralFloatText(left.binary_) == GeneralFloatText(right.binary_);
  return OrderHolds(left.binary_ < right.binary_ ? -1 : left.binary_ > right.binary_ ? 1 : 0, op);
}

}  // namespace stats

#include "stats/CellText.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <system_error>

#include "platform/text/Gbk.h"
#include "stats/CellDecimal.h"

namespace stats {
namespace {

bool AllZeroDigits(std::string_view digits) {
  for (char c : digits)
    if (c != '0' && c != '.') return false;
  return true;
}

bool DigitsWithAtMostOnePoint(std::string_view digits) {
  int points = 0;
  for (char c : digits) {
    if (c == '.') {
      if (++points > 1) return false;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string_view NormalisedCell(std::string_view text) {
  const std::string_view trimmed = platform::TrimText(text);
  std::string_view rest = trimmed;
  if (rest == "0") return {};
  const bool negative = !rest.empty() && rest.front() == '-';
  if (negative) rest.remove_prefix(1);
  if (rest.empty() || rest.front() == '.') return {};
  if (!DigitsWithAtMostOnePoint(rest) || AllZeroDigits(rest)) return {};
  return trimmed;
}

std::string mytrim(std::string_view text) { return std::string(NormalisedCell(text)); }

namespace {

// Powers of ten that a double holds exactly, as far as a cell of 15 digits needs.
constexpr double kExactPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The value of a cell's whole number of digits and its decimals: both exact doubles,
// so their quotient is the correctly rounded value the full parser gives.
double DividedCell(bool negative, uint64_t digits, int decimals) {
  const double value = static_cast<double>(digits) / kExactPowersOfTen[decimals];
  return negative ? -value : value;
}

// The value of a normalised cell whose digits, without the point, are at most 15 (a
// whole number below 2^53). nullopt for any other cell.
std::optional<double> ExactlyDividedCell(std::string_view cell) {
  const bool negative = cell.front() == '-';
  uint64_t digits = 0;
  int decimals = 0, counted = 0;
  bool point = false;
  for (char c : cell.substr(negative ? 1 : 0)) {
    if (c == '.') {
      point = true;
      continue;
    }
    if (++counted > 15) return std::nullopt;  // 15 digits stay below 2^53
    digits = digits * 10 + static_cast<uint64_t>(c - '0');
    decimals += point;
  }
  return DividedCell(negative, digits, decimals);
}

// The plain form of at most 15 bytes after an optional "-" (a digit first, then digits
// and at most one point) is its own normalised text: read in one pass, it gives what
// ExactlyDividedCell gives (a zero is the empty cell's 0). nullopt for any other text.
std::optional<double> PlainCellValue(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  uint64_t digits = 0;
  int decimals = 0;
  if (text.size() - negative > 15 || !CellDecimal::ReadShortPlainCount(text.substr(negative), digits, decimals))
    return std::nullopt;
  if (digits == 0) return 0.0;
  return DividedCell(negative, digits, decimals);
}

}  // namespace

double mystrtofloat(std::string_view text) {
  if (const auto plain = PlainCellValue(text)) return *plain;
  const std::string_view normalised = NormalisedCell(text);
  if (normalised.empty()) return 0;
  if (const auto exact = ExactlyDividedCell(normalised)) return *exact;
  std::string cell(normalised);
  // "2." is a number as typed; the parser wants the point followed by digits or gone.
  if (cell.back() == '.') cell.pop_back();
  double value = 0;
  if (std::from_chars(cell.data(), cell.data() + cell.size(), value).ec != std::errc::result_out_of_range)
    return value;
  // Beyond a double: a whole part (not only zeros) means too large, else too small.
  const bool negative = cell.front() == '-';
  const std::string_view whole = std::string_view(cell).substr(negative, cell.find('.') - negative);
  const double beyond = AllZeroDigits(whole) ? 0.0 : std::numeric_limits<double>::infinity();
  return negative ? -beyond : beyond;
}

}  // namespace stats

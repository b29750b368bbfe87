#include "stats/CellText.h"

#include <charconv>
#include <limits>
#include <system_error>

#include "platform/Gbk.h"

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

double mystrtofloat(std::string_view text) {
  std::string cell = mytrim(text);
  if (cell.empty()) return 0;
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

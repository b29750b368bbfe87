#include "stats/CellDecimal.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "stats/CellText.h"

namespace stats {

namespace {

// Digits of a magnitude that a 64-bit count holds with room for the sum of two.
constexpr int kCountedDigits = 18;

constexpr uint64_t kPowersOfTen[] = {1ULL,
                                     10ULL,
                                     100ULL,
                                     1000ULL,
                                     10000ULL,
                                     100000ULL,
                                     1000000ULL,
                                     10000000ULL,
                                     100000000ULL,
                                     1000000000ULL,
                                     10000000000ULL,
                                     100000000000ULL,
                                     1000000000000ULL,
                                     10000000000000ULL,
                                     100000000000000ULL,
                                     1000000000000000ULL,
                                     10000000000000000ULL,
                                     100000000000000000ULL,
                                     1000000000000000000ULL};

uint64_t DigitsCount(const std::string& digits) {
  uint64_t count = 0;
  for (char c : digits) count = count * 10 + static_cast<uint64_t>(c - '0');
  return count;
}

}  // namespace

CellDecimal CellDecimal::FromCell(std::string_view text) {
  const std::string_view cell = NormalisedCell(text);
  CellDecimal value;
  if (cell.empty()) return value;
  std::string_view rest = cell;
  value.negative_ = rest.front() == '-';
  if (value.negative_) rest.remove_prefix(1);
  const size_t point = rest.find('.');
  if (point == std::string_view::npos) {
    value.digits_.assign(rest);
  } else {
    value.digits_.reserve(rest.size() - 1);
    value.digits_.assign(rest.substr(0, point));
    value.digits_.append(rest.substr(point + 1));
    value.scale_ = static_cast<int>(rest.size() - point - 1);
  }
  value.Normalise();
  return value;
}

bool CellDecimal::CountAtScale(int scale, uint64_t& count) const {
  const int places = scale - scale_;
  if (static_cast<int>(digits_.size()) + places > kCountedDigits) return false;
  count = DigitsCount(digits_) * kPowersOfTen[places];
  return true;
}

bool CellDecimal::AddCounted(const CellDecimal& other, CellDecimal& result) const {
  const int scale = std::max(scale_, other.scale_);
  uint64_t a = 0, b = 0;
  if (!CountAtScale(scale, a) || !other.CountAtScale(scale, b)) return false;
  uint64_t magnitude = 0;
  if (negative_ == other.negative_) {
    magnitude = a + b;
    result.negative_ = negative_;
  } else if (a >= b) {
    magnitude = a - b;
    result.negative_ = negative_;
  } else {
    magnitude = b - a;
    result.negative_ = other.negative_;
  }
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude).ptr;
  result.digits_.assign(buffer, end);
  result.scale_ = scale;
  result.Normalise();
  return true;
}

void CellDecimal::Normalise() {
  while (scale_ > 0 && !digits_.empty() && digits_.back() == '0') {
    digits_.pop_back();
    --scale_;
  }
  const size_t first = digits_.find_first_not_of('0');
  digits_.erase(0, first == std::string::npos ? digits_.size() : first);
  if (digits_.empty()) {
    scale_ = 0;
    negative_ = false;
  }
}

std::string CellDecimal::DigitsAtScale(int scale) const { return digits_ + std::string(scale - scale_, '0'); }

int CellDecimal::CompareMagnitude(const CellDecimal& a, const CellDecimal& b) {
  const int scale = std::max(a.scale_, b.scale_);
  if (uint64_t x = 0, y = 0; a.CountAtScale(scale, x) && b.CountAtScale(scale, y)) return x < y ? -1 : x > y ? 1 : 0;
  const std::string x = a.DigitsAtScale(scale), y = b.DigitsAtScale(scale);
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  const int order = x.compare(y);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

std::string CellDecimal::AddDigits(const std::string& a, const std::string& b) {
  std::string sum;
  int carry = 0;
  for (size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
    int digit = carry;
    if (i < a.size()) digit += a[a.size() - 1 - i] - '0';
    if (i < b.size()) digit += b[b.size() - 1 - i] - '0';
    sum.push_back(static_cast<char>('0' + digit % 10));
    carry = digit / 10;
  }
  std::reverse(sum.begin(), sum.end());
  return sum;
}

std::string CellDecimal::SubtractDigits(const std::string& larger, const std::string& smaller) {
  std::string difference;
  int borrow = 0;
  for (size_t i = 0; i < larger.size(); ++i) {
    int digit = larger[larger.size() - 1 - i] - '0' - borrow;
    if (i < smaller.size()) digit -= smaller[smaller.size() - 1 - i] - '0';
    borrow = digit < 0;
    difference.push_back(static_cast<char>('0' + digit + 10 * borrow));
  }
  std::reverse(difference.begin(), difference.end());
  return difference;
}

CellDecimal CellDecimal::operator-() const {
  CellDecimal result = *this;
  if (!result.IsZero()) result.negative_ = !negative_;
  return result;
}

CellDecimal CellDecimal::operator+(const CellDecimal& other) const {
  CellDecimal result;
  if (other.IsZero()) return *this;
  if (IsZero()) return other;
  if (AddCounted(other, result)) return result;
  result.scale_ = std::max(scale_, other.scale_);
  const std::string a = DigitsAtScale(result.scale_), b = other.DigitsAtScale(result.scale_);
  if (negative_ == other.negative_) {
    result.digits_ = AddDigits(a, b);
    result.negative_ = negative_;
  } else if (CompareMagnitude(*this, other) >= 0) {
    result.digits_ = SubtractDigits(a, b);
    result.negative_ = negative_;
  } else {
    result.digits_ = SubtractDigits(b, a);
    result.negative_ = other.negative_;
  }
  result.Normalise();
  return result;
}

CellDecimal CellDecimal::operator-(const CellDecimal& other) const { return *this + -other; }

std::strong_ordering CellDecimal::operator<=>(const CellDecimal& other) const {
  if (negative_ != other.negative_) return negative_ ? std::strong_ordering::less : std::strong_ordering::greater;
  const int magnitude = CompareMagnitude(*this, other) * (negative_ ? -1 : 1);
  return magnitude <=> 0;
}

std::string CellDecimal::ToText() const {
  if (IsZero()) return "0";
  std::string digits = digits_;
  if (static_cast<int>(digits.size()) <= scale_) digits.insert(0, scale_ + 1 - digits.size(), '0');
  if (scale_ > 0) digits.insert(digits.size() - scale_, ".");
  return (negative_ ? "-" : "") + digits;
}

}  // namespace stats

/*
 * Turns texts or scaled integers into exact decimals and adds, subtracts, compares and prints
 * them. Readers and operators first fill the sign, magnitude and scale in raw form, then pass them
 * through Normalise or NormaliseCount, which leaves one representation per value; equality and
 * IsZero rely on that. Arithmetic first tries 64-bit counts brought to a common scale. When a
 * magnitude is too long for that, it falls back to digit strings padded to the same scale and
 * worked on digit by digit.
 */
#include "stats/CellDecimal.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "stats/CellText.h"

namespace stats {

namespace {

// The caller passes at most 18 digits, so the count cannot overflow; an empty string gives 0.
uint64_t DigitsCount(const std::string& digits) {
  uint64_t count = 0;
  for (char c : digits) count = count * 10 + static_cast<uint64_t>(c - '0');
  return count;
}

}  // namespace

CellDecimal CellDecimal::FromCell(std::string_view text) {
  // The plain form (a digit first after an optional "-", then digits and at most one
  // point) is its own normalised text: it is read in one pass.
  if (CellDecimal value; ReadPlainCell(text, value)) return value;
  // Reached by texts that need trimming, by non-numbers and by plain numbers of more than 18
  // significant digits. The failed attempt above may have filled its value partly, so a fresh one
  // starts here.
  const std::string_view cell = NormalisedCell(text);
  CellDecimal value;
  if (cell.empty()) return value;
  std::string_view rest = cell;
  value.negative_ = rest.front() == '-';
  if (value.negative_) rest.remove_prefix(1);
  // Digits and at most one point (the normalised form): counted while they fit.
  int significant = 0;
  bool point = false;
  for (char c : rest) {
    if (c == '.') {
      point = true;
      continue;
    }
    // Leading zeros are not significant: "0.000123" has three significant digits but scale 6.
    if (significant > 0 || c != '0') ++significant;
    value.count_ = value.count_ * 10 + static_cast<uint64_t>(c - '0');
    value.scale_ += point;
    // Stops at the 19th significant digit, while the count is still below 10^19 and fits 64 bits.
    // Count and scale are then partial, so the block below resets them and takes the digits from
    // the text.
    if (significant > kCountedDigits) break;
  }
  if (significant > kCountedDigits) {
    value.count_ = 0;
    value.scale_ = 0;
    const size_t at = rest.find('.');
    if (at == std::string_view::npos) {
      value.digits_.assign(rest);
    } else {
      value.digits_.assign(rest.substr(0, at));
      // The point is dropped and kept only as the scale: "1234567890123456789.25" becomes the
      // digits "123456789012345678925" with scale 2.
      value.digits_.append(rest.substr(at + 1));
      value.scale_ = static_cast<int>(rest.size() - at - 1);
    }
  }
  value.Normalise();
  return value;
}

bool CellDecimal::ReadPlainCell(std::string_view text, CellDecimal& value) {
  value.negative_ = !text.empty() && text.front() == '-';
  if (value.negative_) text.remove_prefix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  // A text of at most 18 bytes has at most 18 digits: it fits a count without
  // counting its significant digits.
  if (text.size() <= static_cast<size_t>(kCountedDigits)) return ReadShortPlainCell(text, value);
  bool point = false;
  int significant = 0;
  for (char c : text) {
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    // A second point also ends here, since it is not a digit. The count of significant digits
    // grows only after the first nonzero digit, which the next line sets to 1, so a long run of
    // leading zeros does not use up the 18.
    if (c < '0' || c > '9' || (significant > 0 && ++significant > kCountedDigits)) return false;
    if (significant == 0 && c != '0') significant = 1;
    value.count_ = value.count_ * 10 + static_cast<uint64_t>(c - '0');
    value.scale_ += point;
  }
  value.NormaliseCount();
  return true;
}

// The sign is already in `value`, set by ReadPlainCell. Normalising turns "-0" into plain zero and
// "1.50", read as 150 with scale 2, into 15 with scale 1.
bool CellDecimal::ReadShortPlainCell(std::string_view text, CellDecimal& value) {
  if (!ReadShortPlainCount(text, value.count_, value.scale_)) return false;
  value.NormaliseCount();
  return true;
}

CellDecimal CellDecimal::FromUnits(__int128 units, int scale) {
  CellDecimal value;
  value.negative_ = units < 0;
  // Negated as unsigned, because the lowest 128-bit value has no positive counterpart in the
  // signed type.
  unsigned __int128 magnitude = value.negative_ ? -static_cast<unsigned __int128>(units) : units;
  value.scale_ = scale;
  if (magnitude < kPowersOfTen[kCountedDigits]) {
    value.count_ = static_cast<uint64_t>(magnitude);
    value.NormaliseCount();
    return value;
  }
  for (; magnitude != 0; magnitude /= 10) value.digits_ += static_cast<char>('0' + static_cast<int>(magnitude % 10));
  std::reverse(value.digits_.begin(), value.digits_.end());
  value.Normalise();
  return value;
}

bool CellDecimal::SignedCount(int64_t& count) const {
  if (!digits_.empty()) return false;
  // A count is below 10^18, so both the cast and the negation fit 64 signed bits.
  count = negative_ ? -static_cast<int64_t>(count_) : static_cast<int64_t>(count_);
  return true;
}

std::string CellDecimal::Digits() const {
  if (!digits_.empty()) return digits_;
  return count_ == 0 ? std::string() : std::to_string(count_);
}

// Needs scale >= scale_. The test for too many places comes first because it keeps the table index
// from going negative. Bounding count_ by 10^(18 - places) keeps the product below 10^18: 15 at
// scale 1 asked for at scale 3 has 2 places and gives 1500.
bool CellDecimal::CountAtScale(int scale, uint64_t& count) const {
  const int places = scale - scale_;
  if (!digits_.empty() || places > kCountedDigits || count_ >= kPowersOfTen[kCountedDigits - places]) return false;
  count = count_ * kPowersOfTen[places];
  return true;
}

bool CellDecimal::AddCounted(const CellDecimal& other, CellDecimal& result) const {
  const int scale = std::max(scale_, other.scale_);
  uint64_t a = 0, b = 0;
  if (!CountAtScale(scale, a) || !other.CountAtScale(scale, b)) return false;
  uint64_t magnitude = 0;
  if (negative_ == other.negative_) {
    // Both are below 10^18, so the sum is below 2 * 10^18 and fits; Normalise moves a 19-digit sum
    // into digits_.
    magnitude = a + b;
    result.negative_ = negative_;
  } else if (a >= b) {
    magnitude = a - b;
    result.negative_ = negative_;
  } else {
    magnitude = b - a;
    result.negative_ = other.negative_;
  }
  result.count_ = magnitude;
  result.digits_.clear();
  result.scale_ = scale;
  result.Normalise();
  return true;
}

// Digits are trimmed first, and if 18 or fewer remain they become a count and go on through the
// count steps, which also clear the sign of a zero. Trailing zeros go only while there are
// decimals, since those of a whole number carry value.
void CellDecimal::Normalise() {
  if (!digits_.empty()) {
    while (scale_ > 0 && !digits_.empty() && digits_.back() == '0') {
      digits_.pop_back();
      --scale_;
    }
    const size_t first = digits_.find_first_not_of('0');
    digits_.erase(0, first == std::string::npos ? digits_.size() : first);
    if (digits_.size() <= static_cast<size_t>(kCountedDigits)) {
      count_ = DigitsCount(digits_);
      digits_.clear();
    } else {
      count_ = 0;
      return;
    }
  }
  // Done before the size test below, so that a 19-digit count ending in a zero decimal can shrink
  // back into range and stay a count.
  while (scale_ > 0 && count_ != 0 && count_ % 10 == 0) {
    count_ /= 10;
    --scale_;
  }
  if (count_ == 0) {
    scale_ = 0;
    negative_ = false;
  } else if (count_ >= kPowersOfTen[kCountedDigits]) {
    digits_ = std::to_string(count_);
    count_ = 0;
  }
}

void CellDecimal::NormaliseCount() {
  if (count_ == 0 || count_ >= kPowersOfTen[kCountedDigits] || (scale_ > 0 && count_ % 10 == 0)) Normalise();
}

// Needs scale >= scale_, as the difference is used as a number of zeros to append.
std::string CellDecimal::DigitsAtScale(int scale) const { return Digits() + std::string(scale - scale_, '0'); }

int CellDecimal::CompareMagnitude(const CellDecimal& a, const CellDecimal& b) {
  const int scale = std::max(a.scale_, b.scale_);
  if (uint64_t x = 0, y = 0; a.CountAtScale(scale, x) && b.CountAtScale(scale, y)) return x < y ? -1 : x > y ? 1 : 0;
  const std::string x = a.DigitsAtScale(scale), y = b.DigitsAtScale(scale);
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  // At equal length, the character order of digits is their numeric order.
  const int order = x.compare(y);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// Works from the last digit and writes the sum reversed. A final carry runs the loop once more:
// "95" + "7" gives "102".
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

// `larger` must not be below `smaller`, or a borrow would be left over at the end. The result
// keeps the length of `larger`, so "102" - "7" gives "095"; Normalise removes the leading zero.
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
    // The magnitudes differ in sign below, so the smaller is taken from the larger and the result
    // has the larger one's sign. Equal magnitudes leave only zeros, which Normalise turns into a
    // positive zero.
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

bool CellDecimal::AddCountedInPlace(const CellDecimal& other, bool subtract) {
  if (other.IsZero()) return true;  // an empty cell leaves a sum as it is
  // Both magnitudes as counts at the larger scale, each within the digits a count
  // holds with room for the sum (inline: sums of cells spend their time here).
  if (!digits_.empty() || !other.digits_.empty()) return false;
  const int scale = std::max(scale_, other.scale_);
  const int places = scale - scale_, otherPlaces = scale - other.scale_;
  // Refusing here, before a field has changed, lets the calling operator redo the work from the
  // untouched value through the digit strings.
  if (places > kCountedDigits || otherPlaces > kCountedDigits || count_ >= kPowersOfTen[kCountedDigits - places] ||
      other.count_ >= kPowersOfTen[kCountedDigits - otherPlaces])
    return false;
  const uint64_t a = count_ * kPowersOfTen[places], b = other.count_ * kPowersOfTen[otherPlaces];
  // Subtracting is adding with the sign flipped. This is the last read of `other`, so a value can
  // be subtracted from itself.
  const bool otherNegative = other.negative_ != subtract;
  if (IsZero()) negative_ = otherNegative;
  if (negative_ == otherNegative) {
    count_ = a + b;
  } else if (a >= b) {
    count_ = a - b;
  } else {
    count_ = b - a;
    negative_ = otherNegative;
  }
  scale_ = scale;
  NormaliseCount();
  return true;
}

CellDecimal& CellDecimal::operator+=(const CellDecimal& other) {
  if (!AddCountedInPlace(other, false)) *this = *this + other;
  return *this;
}

CellDecimal& CellDecimal::operator-=(const CellDecimal& other) {
  if (!AddCountedInPlace(other, true)) *this = *this - other;
  return *this;
}

std::strong_ordering CellDecimal::operator<=>(const CellDecimal& other) const {
  // Zero is never negative, so differing signs settle the order. For two negative values the
  // larger magnitude is the lesser value.
  if (negative_ != other.negative_) return negative_ ? std::strong_ordering::less : std::strong_ordering::greater;
  const int magnitude = CompareMagnitude(*this, other) * (negative_ ? -1 : 1);
  return magnitude <=> 0;
}

std::string CellDecimal::ToText() const {
  if (IsZero()) return "0";
  std::string digits = Digits();
  // Pads so that one digit stands before the point: count 5 with scale 3 becomes "0005", then
  // "0.005".
  if (static_cast<int>(digits.size()) <= scale_) digits.insert(0, scale_ + 1 - digits.size(), '0');
  if (scale_ > 0) digits.insert(digits.size() - scale_, ".");
  return (negative_ ? "-" : "") + digits;
}

}  // namespace stats

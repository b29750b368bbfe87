#pragma once
// A cell's number as an exact decimal of any length: the row and column formulas,
// the check rules and the summing add and subtract cells with it, so that 100.1 - 100
// gives 0.1 and not a binary approximation, and write the result back as a plain
// decimal text (no exponent, no trailing zeros) that the cell format accepts.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace stats {

// Digits of a magnitude that a 64-bit count holds with room for the sum of two.
inline constexpr int kCountedDigits = 18;
// 10^0 to 10^kCountedDigits.
inline constexpr uint64_t kPowersOfTen[] = {1ULL,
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

class CellDecimal {
 public:
  CellDecimal() = default;  // zero

  // The value of a cell text after normalisation (mytrim); an empty or non-number
  // cell is zero.
  static CellDecimal FromCell(std::string_view text);

  // units / 10^scale exactly (scale >= 0).
  static CellDecimal FromUnits(__int128 units, int scale);
  // Reads the text after a cell's sign when it is a digit, then digits and at most one
  // point, 18 bytes at most: its digits without the point as `count`, its decimals as
  // `scale`. False for any other text. Such a cell's value is count / 10^scale.
  static bool ReadShortPlainCount(std::string_view text, uint64_t& count, int& scale);

  bool IsZero() const { return count_ == 0 && digits_.empty(); }
  // The value as a signed count of units of 10^-Scale(), when its magnitude is held as
  // a count (below 10^18); false for a longer one.
  bool SignedCount(int64_t& count) const;
  int Scale() const { return scale_; }
  bool IsNegative() const { return negative_; }

  CellDecimal operator-() const;
  CellDecimal operator+(const CellDecimal& other) const;
  CellDecimal operator-(const CellDecimal& other) const;
  CellDecimal& operator+=(const CellDecimal& other);
  CellDecimal& operator-=(const CellDecimal& other);

  bool operator==(const CellDecimal& other) const = default;
  std::strong_ordering operator<=>(const CellDecimal& other) const;

  // Plain decimal: "-12.05", "0.000001", "1000000000000000.5"; zero is "0".
  std::string ToText() const;
  // As a cell is stored: ToText, but zero is the empty cell.
  std::string ToCellText() const { return IsZero() ? std::string() : ToText(); }

 private:
  // Value = (negative ? -1 : 1) * magnitude / 10^scale_. A magnitude below 10^18 is
  // the count count_ (digits_ empty), a larger one the digits digits_ (count_ 0), so
  // that most cells and sums need no digit string; digits_ has no leading zeros. The
  // magnitude has no trailing zero when scale_ > 0; zero is count 0, scale_ 0, positive.
  void Normalise();
  // Normalise for a magnitude held as a count (digits_ empty): only a count that is
  // zero, ends in a zero decimal or outgrows a count changes.
  void NormaliseCount();
  // A cell of the plain form that holds at most 18 significant digits; false (and
  // `value` unusable) for any other text.
  static bool ReadPlainCell(std::string_view text, CellDecimal& value);
  // ReadPlainCell for a text after its sign that starts with a digit and has at most
  // 18 bytes.
  static bool ReadShortPlainCell(std::string_view text, CellDecimal& value);
  // The magnitude's decimal digits ("" for zero).
  std::string Digits() const;
  // The magnitude in units of 10^-scale (scale >= scale_) when that has at most 18
  // digits.
  bool CountAtScale(int scale, uint64_t& count) const;
  bool AddCounted(const CellDecimal& other, CellDecimal& result) const;
  // Adds or subtracts `other` in place when both magnitudes are counts; false when not.
  bool AddCountedInPlace(const CellDecimal& other, bool subtract);
  static int CompareMagnitude(const CellDecimal& a, const CellDecimal& b);
  static std::string AddDigits(const std::string& a, const std::string& b);
  static std::string SubtractDigits(const std::string& larger, const std::string& smaller);
  std::string DigitsAtScale(int scale) const;

  bool negative_ = false;
  uint64_t count_ = 0;
  std::string digits_;
  int scale_ = 0;
};

// Inline: a check reads every cell of its grid through it.
inline bool CellDecimal::ReadShortPlainCount(std::string_view text, uint64_t& count, int& scale) {
  if (text.empty() || text.size() > size_t{kCountedDigits} || text.front() < '0' || text.front() > '9')
    return false;
  const char* at = text.data();
  const char* const end = at + text.size();
  count = 0;
  for (; at != end && *at >= '0' && *at <= '9'; ++at) count = count * 10 + static_cast<uint64_t>(*at - '0');
  scale = 0;
  if (at != end) {
    if (*at != '.') return false;
    for (++at; at != end; ++at, ++scale) {
      if (*at < '0' || *at > '9') return false;
      count = count * 10 + static_cast<uint64_t>(*at - '0');
    }
  }
  return true;
}

}  // namespace stats

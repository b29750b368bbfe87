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

class CellDecimal {
 public:
  CellDecimal() = default;  // zero

  // The value of a cell text after normalisation (mytrim); an empty or non-number
  // cell is zero.
  static CellDecimal FromCell(std::string_view text);

  bool IsZero() const { return digits_.empty(); }
  bool IsNegative() const { return negative_; }

  CellDecimal operator-() const;
  CellDecimal operator+(const CellDecimal& other) const;
  CellDecimal operator-(const CellDecimal& other) const;
  CellDecimal& operator+=(const CellDecimal& other) { return *this = *this + other; }
  CellDecimal& operator-=(const CellDecimal& other) { return *this = *this - other; }

  bool operator==(const CellDecimal& other) const = default;
  std::strong_ordering operator<=>(const CellDecimal& other) const;

  // Plain decimal: "-12.05", "0.000001", "1000000000000000.5"; zero is "0".
  std::string ToText() const;
  // As a cell is stored: ToText, but zero is the empty cell.
  std::string ToCellText() const { return IsZero() ? std::string() : ToText(); }

 private:
  // Value = (negative ? -1 : 1) * digits_ / 10^scale_; digits_ has no leading zeros
  // and, when scale_ > 0, no trailing zero; zero is digits_ empty, scale_ 0, positive.
  void Normalise();
  // The magnitude in units of 10^-scale (scale >= scale_) when it has at most 18
  // digits: most cells and sums add without a digit string.
  bool CountAtScale(int scale, uint64_t& count) const;
  bool AddCounted(const CellDecimal& other, CellDecimal& result) const;
  static int CompareMagnitude(const CellDecimal& a, const CellDecimal& b);
  static std::string AddDigits(const std::string& a, const std::string& b);
  static std::string SubtractDigits(const std::string& larger, const std::string& smaller);
  std::string DigitsAtScale(int scale) const;

  bool negative_ = false;
  std::string digits_;
  int scale_ = 0;
};

}  // namespace stats

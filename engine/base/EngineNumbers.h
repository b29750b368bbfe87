#pragma once
// Numeric helpers of the engine: powers, truncation and rounding of floats and of
// currency values, and the min/max family.
//
// A currency value is a signed 64-bit count of ten-thousandths (the value * 10,000):
// the form in which BCD fields take part in arithmetic and comparison.

#include <cstdint>

namespace korvel {

using Currency = int64_t;
constexpr Currency kCurrencyOne = 10'000;

// -value (an open blob's buffer reference is kept negated in a record buffer).
inline int32_t Negate(int32_t value) { return -value; }

// 1 for n = 0; x when x is 0 or n = 1; otherwise x multiplied by itself n times
// (x for a negative n).
double IntPower(int n, double x);
// x truncated toward zero.
double IntPart(double x);
// x rounded to n decimal places, halves away from zero (n = 0: to a whole number).
double RoundFloat(int n, double x);

// 0.1 to the n-th as a currency value, each step rounded to the currency's resolution
// (10,000 for n = 0, 1 for n = 4, 0 beyond).
Currency CurrencyTenthPower(int n);
// The currency value truncated toward zero to a whole number.
Currency TruncCurrency(Currency value);
// The currency value rounded to n decimal places (n limited to 0..4), halves away
// from zero.
Currency RoundCurrency(int n, Currency value);

// Min/max family: each returns the first operand when the two are equal.
template <typename T>
inline T LargerOf(T a, T b) { return b > a ? b : a; }
template <typename T>
inline T SmallerOf(T a, T b) { return b < a ? b : a; }

inline int32_t LargerInteger(int32_t a, int32_t b) { return LargerOf(a, b); }
inline int32_t SmallerInteger(int32_t a, int32_t b) { return SmallerOf(a, b); }
inline int64_t LargerLargeInt(int64_t a, int64_t b) { return LargerOf(a, b); }
inline int64_t SmallerLargeInt(int64_t a, int64_t b) { return SmallerOf(a, b); }
inline uint16_t LargerWord(uint16_t a, uint16_t b) { return LargerOf(a, b); }
inline uint16_t SmallerWord(uint16_t a, uint16_t b) { return SmallerOf(a, b); }
inline int16_t LargerSmallInt(int16_t a, int16_t b) { return LargerOf(a, b); }
inline int16_t SmallerSmallInt(int16_t a, int16_t b) { return SmallerOf(a, b); }
inline Currency LargerCurrency(Currency a, Currency b) { return LargerOf(a, b); }
inline Currency SmallerCurrency(Currency a, Currency b) { return SmallerOf(a, b); }
inline double LargerFloat(double a, double b) { return LargerOf(a, b); }
inline double SmallerFloat(double a, double b) { return SmallerOf(a, b); }
inline uint8_t LargerByte(uint8_t a, uint8_t b) { return LargerOf(a, b); }

}  // namespace korvel

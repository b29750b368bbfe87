#pragma once
// Packed decimals: the stored form of BCD values, 34 bytes:
//   offset 0   precision: number of digits (a precision of 0 reads as the value 0)
//   offset 1   bit 7 sign (set for negative values), bits 0..5 number of decimal places
//   offset 2   32 bytes of decimal digits, two per byte (high nibble first), most
//              significant digit first; the last `places` digits are the fraction
// BCD values are exchanged as currency values: ten-thousandths in a 64-bit integer.

#include <array>
#include <cstdint>

namespace platform {

constexpr int kPackedDecimalSize = 34;
constexpr int kPackedDecimalMaxDigits = 64;
using PackedDecimal = std::array<uint8_t, kPackedDecimalSize>;

// 10^32: the first whole number whose digits do not fit in the 32 a packed decimal holds.
constexpr unsigned __int128 kPackedDigitsLimit = static_cast<unsigned __int128>(10000000000000000ull) * 10000000000000000ull;

// Packed decimal of precision 32 with `scale` decimal places (0..32). Digits of the
// currency beyond the scale are rounded off, halves away from zero. A value whose
// whole part does not fit in 32 - scale digits raises EConvertError "BCD overflow".
void CurrencyToBCD(int scale, int64_t value, uint8_t* packedDecimal);
PackedDecimal CurrencyToBCD(int scale, int64_t value);

// |value| / 10,000 as a whole number of 10^-scale units (scale 0..32): rounded half
// away from zero below four places, widened above them; at least 10^32 when its
// digits do not fit in 32.
unsigned __int128 CurrencyScaledDigits(int scale, int64_t value);

// The 32 decimal digits of `digits` (below 10^32) into the 16 bytes at `at`, two to a
// byte, high nibble first, most significant first; each byte XORed with `invert`.
void PutPackedDigits(uint8_t* at, unsigned __int128 digits, uint8_t invert = 0);

// The currency value of a packed decimal; 0 when the precision byte is 0. Fraction
// digits beyond the fourth are rounded off, halves away from zero; a value beyond the
// currency's range raises EConvertError "BCD overflow".
int64_t BCDToCurrency(const uint8_t* packedDecimal);

}  // namespace platform

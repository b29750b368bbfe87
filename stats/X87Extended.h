#pragma once
// X87Extended: the 10-byte extended-precision numbers of the party-statistics data
// file, decoded from their bytes on any machine: a 64-bit mantissa with an explicit
// integer bit (bytes 0 to 7, little-endian), a 15-bit exponent biased by 16383 and
// the sign (bytes 8 and 9). A value is taken as the nearest double; what has no
// double (NaN, the infinities, unnormals and every value beyond the double range)
// has no value and becomes an empty cell.

#include <array>
#include <optional>
#include <string>

namespace stats {

using X87Bytes = std::array<unsigned char, 10>;

// The nearest double (ties to even), or nothing.
std::optional<double> X87Extended(const X87Bytes& bytes);

// The cell text of a value: a plain decimal of at most 15 significant digits without
// trailing zeros ("0", "12", "1.5", "-3", "0.000001"); empty when it has no value.
std::string X87ExtendedText(const X87Bytes& bytes);

}  // namespace stats

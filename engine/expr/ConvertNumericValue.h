#pragma once
// Conversion of an evaluated constant to the type of the operand it is compared
// with, so that a prepared filter or condition compares like with like per record.
// Only the pairs that the type rules let meet are converted: numbers among
// themselves, and dates with timestamps.

#include <cstdint>

namespace korvel {

// True for the pairs ConvertNumericValue converts: two different number types
// (small integer, integer, float, BCD, word, large integer), a timestamp to a date
// and a date to a timestamp.
bool IsNumericValuePair(uint8_t sourceType, uint8_t targetType);

// Writes the value at `sourceValue` (type `sourceType`) into `output` in the stored
// form of `targetType` (a BCD of `targetScale` places): integers from floats and BCD
// truncated toward zero, BCD from integers and floats rounded to the scale, a date
// from a timestamp its day, a timestamp from a date its midnight. False, with
// `output` untouched, for a pair that IsNumericValuePair refuses and for a value the
// target cannot hold (70000 for a small integer), never a wrapped value.
bool ConvertNumericValue(uint8_t sourceType, const uint8_t* sourceValue, uint8_t targetType, uint8_t targetScale,
                         uint8_t* output);

}  // namespace korvel

#pragma once
// Conversion between the stored forms of numbers, booleans, dates, times and
// timestamps (StoredValueForms.h): the part that field value conversion and constant
// folding share. Texts and raw bytes are ConvertFieldData's own business.
//
// A conversion never wraps: a value that the target type cannot hold (70000 as a
// small integer, -1 as a word, 1E30 as BCD, a day number outside years 1 to 9999) is
// refused. Floats and BCD values become integers truncated toward zero; integers and
// floats become BCD rounded to the target scale.

#include <cstdint>

namespace korvel {

// Writes the value at `source` of type `sourceType` into `target` in the form of
// `targetType` (a BCD of `targetScale` places). Converts:
//   small integer, integer, word, large integer, float, BCD to one another;
//   small integer and word to boolean; boolean to any integer type and to BCD;
//   date and time to timestamp; timestamp to date and to time.
// False, with `target` untouched, for any other pair and for a value the target
// cannot hold.
bool ConvertStoredValue(uint8_t sourceType, const uint8_t* source, uint8_t targetType, uint8_t targetScale,
                        uint8_t* target);

// The number types: small integer, integer, float, BCD, word, large integer.
bool IsNumberType(uint8_t type);

}  // namespace korvel

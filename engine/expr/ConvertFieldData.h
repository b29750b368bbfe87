#pragma once
// Conversion of one field value from one field type to another, in place in a
// 251-byte value buffer (StoredValueForms.h). INSERT and UPDATE use it to store a
// value into a column of another type, the restructure to carry field values into
// changed field definitions, and CAST, IF, IFNULL and COALESCE for their results.

#include <cstdint>

namespace korvel {

// On entry `buffer` (251 bytes) holds the source value in its stored form; on exit
// the target value, zero-filled behind it. Sizes are byte counts of the values; the
// source scale is not used (a BCD carries its scale in its own record).
//
// Same source and target type: a string or bytes value is cut to the target size,
// any other is left as it is; true.
// A source type that has no conversions (a blob, an unknown number): the buffer is
// left as it is; true.
// A pair that does not convert (a boolean to a float, anything to a blob): false,
// the buffer zeroed (bytes to a blob: left as it is).
// A value that does not convert or cannot be held by the target (a malformed text,
// a day that does not exist, 70000 as a small integer, 1E30 as BCD): false, and the
// buffer holds the target's failure value: 0, an all-zero BCD, the empty text; for a
// date, time or timestamp read from a text the date-time zero (1899-12-30 00:00).
// Text targets are written whole and zero-ended, not cut to the target size.
bool ConvertFieldData(uint8_t sourceType, uint8_t sourceSize, uint8_t sourceScale, uint8_t targetType,
                      uint8_t targetSize, uint8_t targetScale, uint8_t* buffer);

// 0 for the word 0, 1 for any other word: the one form of a true boolean.
inline uint16_t NormalizeBoolean(uint16_t word) { return word != 0 ? 1 : 0; }

}  // namespace korvel

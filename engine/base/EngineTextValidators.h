#pragma once
// Validators of field-value texts (default, minimum and maximum texts of fields,
// constants of filters and SQL): each is true when the text converts as a whole.
// And ParseDateTimeField, which turns a date, time or timestamp text held in a value
// buffer into the field's stored value in place.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvel {

bool IsValidWordText(std::string_view text);      // 0 .. 65,535
bool IsValidIntegerText(std::string_view text);   // 32-bit signed
bool IsValidSmallIntText(std::string_view text);  // -32,768 .. 32,767
bool IsValidLargeIntText(std::string_view text);  // 64-bit signed
bool IsValidBooleanText(std::string_view text);
bool IsValidFloatText(std::string_view text);
bool IsValidCurrencyText(std::string_view text);
bool IsValidDateText(std::string_view text);
bool IsValidTimeStampText(std::string_view text);
bool IsValidTimeText(std::string_view text);

// The buffer holds a zero-terminated engine text (date, time or timestamp); it is
// replaced, from the buffer's start, by the stored value of the field type:
//   2 date       32-bit day number (little-endian)
//   10 time      32-bit milliseconds since midnight
//   11 timestamp 64-bit float: day number * 86,400,000 + milliseconds
// Other types leave the buffer alone and succeed. A text that does not parse stores
// the value of 30 December 1899, 00:00 and gives false; so does a buffer too small for
// the value (nothing is written then).
bool ParseDateTimeField(uint8_t* buffer, size_t capacity, int fieldType);

}  // namespace korvel

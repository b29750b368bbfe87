#pragma once
// Numbers typed or stored as plain decimal digits (set numbers, page sizes, file
// names made of a number): no sign, no blanks, no exponent, whatever the locale.

#include <string_view>

namespace platform {

// True when `text` is not empty and holds only the digits 0..9.
bool AllDecimalDigits(std::string_view text);

// The value of up to five decimal digits when a 16-bit unsigned field holds it
// (at most 65535); 0 for anything else, the empty text included.
int Word16Number(std::string_view digits);

}  // namespace platform

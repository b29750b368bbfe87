#pragma once
// Byte columns of one GBK line, as the definition editor counts them: a lead byte
// followed by a trail byte is one character of two columns, every other byte one
// character of one column (ASCII, and a lone or invalid byte, which is kept as it is).
// The screen shows one character per such unit, so a caret position on the screen and
// a byte column map onto each other exactly.

#include <string>
#include <string_view>

namespace stats {

// Bytes of the character that starts at byte `i` (1 or 2); 0 at or after the end.
size_t GbkCharWidthAt(std::string_view line, size_t i);
// The first byte of the character holding byte `column`; `column` itself at or after
// the end or when it starts a character.
size_t GbkCharStart(std::string_view line, size_t column);
// The end of the characters that cover the bytes [start, start + width).
size_t GbkCoveredEnd(std::string_view line, size_t start, size_t width);
// Whether the character starting at byte `i` is a single-byte ASCII character.
bool IsSingleByteCharAt(std::string_view line, size_t i);

// The line for the screen (UTF-8), one character per unit; an invalid unit shows as
// U+FFFD.
std::string GbkDisplayLine(std::string_view line);
// The screen position (characters) of byte `column`, and back; positions past the
// end map to the end.
int GbkCharIndexOfColumn(std::string_view line, size_t column);
size_t GbkColumnOfCharIndex(std::string_view line, int charIndex);

}  // namespace stats

#pragma once
// Character classes of names and words (single bytes of GBK text), and the default
// parameters of a table's full-text index.

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// A - Z, "_", a - z and 128 - 254 (255 is not).
constexpr bool IsIdentStartChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 128 && c <= 254);
}
constexpr bool IsDigitChar(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool IsIdentChar(unsigned char c) { return IsIdentStartChar(c) || IsDigitChar(c); }
// "*" to "/", ":" to ">", "\" and "`": punctuation that ends a word by default.
constexpr bool IsDefaultSpacePunctuation(unsigned char c) {
  return (c >= '*' && c <= '/') || (c >= ':' && c <= '>') || c == '\\' || c == '`';
}

// A 256-member character set (stored as 32 bytes, bit i of byte i / 8 for member i).
using CharSet256 = std::bitset<256>;

// A set as the text of its member characters in ascending order, and back.
std::string CharSetToString(const CharSet256& set);
CharSet256 StringToCharSet(std::string_view text);

// The default full-text parameters: the 22 stop words in their fixed order, the
// include characters (letters, "_", digits and 128 - 254) and the space characters
// (1 - 32 and the default space punctuation).
void GetTextIndexDefaults(std::vector<std::string>& stopWords, CharSet256& includeChars, CharSet256& spaceChars);

}  // namespace korvel

#pragma once
// Text routines of the engine, on GBK texts: splitting, padding, trimming a given
// character, searching and replacing (POS, OCCURS, REPLACE, TRIM of the expression
// language), and the clean-up of quoted and multi-line texts.
//
// Positions are 1-based byte positions, 0 for "not found". Searches only match at the
// start of a character, so a two-byte GBK character is never split and its trail byte
// never taken for an ASCII character.

#include <string>
#include <string_view>
#include <vector>

#include "platform/text/Gbk.h"

namespace korvel {

// Byte length of the character starting at `at`: 2 for a GBK lead byte followed by a
// trail byte, else 1. In line: the text index's word cutter asks it for every byte.
inline size_t CharLengthAt(std::string_view text, size_t at) {
  return platform::IsGbkPairAt(text, at) ? 2 : 1;
}
// Whether any byte lies above ASCII (a GBK character or a letter of a single-byte
// locale).
bool HasByteAboveAscii(std::string_view text);

// Clears the list and adds the parts of the text between single blanks, in order (two
// adjacent blanks give an empty part; an empty text gives no part).
void SplitBySpaces(std::string_view text, std::vector<std::string>& list);
// Returns the text before the first occurrence of the separator and leaves the rest
// after it in `text`; without an occurrence returns the whole text and empties `text`.
std::string NextToken(std::string& text, std::string_view separator);

// Prepends the character until the text is `length` bytes long.
std::string PadLeft(std::string_view text, size_t length, char c);
std::string LeftStr(std::string_view text, size_t n);
std::string RightStr(std::string_view text, size_t n);
// Position of the last occurrence of sub in text (0 when absent or sub is empty).
size_t LastPos(std::string_view sub, std::string_view text);

// Remove the character from the start / end / both ends (TRIM LEADING/TRAILING/BOTH).
void TrimCharLeft(std::string& text, char c);
void TrimCharRight(std::string& text, char c);
void TrimChar(std::string& text, char c);

// Position of the first occurrence of sub (0 when absent or sub is empty) (POS).
size_t StrPosition(std::string_view sub, std::string_view text);
// Non-overlapping occurrences, searching on behind each match (OCCURS).
size_t StrOccurrences(std::string_view sub, std::string_view text);
// Length of the text once every occurrence of sub is replaced by newText.
size_t ReplacedLength(std::string_view sub, std::string_view newText, std::string_view text);
// The text with every occurrence of sub replaced by newText (REPLACE); unchanged when
// sub is empty or equal to newText.
std::string StrReplaceAll(std::string_view sub, std::string_view newText, std::string_view text);

// Removes every carriage return and line feed.
void StripLineBreaks(std::string& text);
// Scanning from the end, every pair of equal adjacent quote characters becomes one.
// `quote` chooses the quote to collapse: '"', '\'' or 0 for either.
void UndoubleQuotes(std::string& text, char quote = 0);

}  // namespace korvel

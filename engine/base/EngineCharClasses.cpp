/*
 * Builds the default full-text parameters and converts character sets to text and back. Converting
 * a set to text and back gives the same set; text converted to a set loses its order and repeats.
 */
#include "engine/base/EngineCharClasses.h"

namespace korvel {

void GetTextIndexDefaults(std::vector<std::string>& stopWords, CharSet256& includeChars, CharSet256& spaceChars) {
  static const char* const kStopWords[] = {"A",    "AN",  "AND", "BE",   "FOR",  "HOW",   "IN",  "IS",
                                           "IT",   "OF",  "ON",  "OR",   "THAT", "THE",   "THIS", "TO",
                                           "WAS",  "WHAT", "WHEN", "WHICH", "WHY", "WILL"};
  stopWords.clear();
  stopWords.reserve(std::size(kStopWords));
  for (const char* word : kStopWords) stopWords.emplace_back(word);

  includeChars.reset();
  spaceChars.reset();
  // Starts at 1, so byte 0 is in neither set; nor are bytes such as "!" and 255, which neither
  // test accepts.
  for (int c = 1; c <= 255; ++c) {
    const auto ch = static_cast<unsigned char>(c);
    if (c <= 32 || IsDefaultSpacePunctuation(ch)) spaceChars.set(static_cast<size_t>(c));
    if (c >= 33 && IsIdentChar(ch)) includeChars.set(static_cast<size_t>(c));
  }
}

std::string CharSetToString(const CharSet256& set) {
  std::string text;
  for (size_t c = 0; c < set.size(); ++c) {
    if (set.test(c)) text.push_back(static_cast<char>(c));
  }
  return text;
}

CharSet256 StringToCharSet(std::string_view text) {
  CharSet256 set;
  // Without the cast, a byte from 128 up could be negative as a char and become an index out of
  // range.
  for (char c : text) set.set(static_cast<unsigned char>(c));
  return set;
}

}  // namespace korvel

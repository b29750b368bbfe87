#pragma once
// Cutting a text into the words of the full-text search: a word is a run of include
// characters ended by a space character; other characters neither end a word nor
// enter it. With the wildcard on, "*" belongs to words (a search word "abc*" is a
// prefix). The list counts each distinct word's occurrences (at most 65535).
// A GBK double-byte character is always one character of a word, whatever its bytes
// would be alone.

#include <string_view>

#include "engine/base/EngineCharClasses.h"
#include "engine/base/TLanguageStringList.h"

namespace korvel {

// Bytes of a word beyond this many are dropped (a double-byte character whole).
constexpr size_t kMaxTextWordLength = 60;

void ExtractTextWords(std::string_view text, TLanguageStringList& words, bool wildcard,
                      const CharSet256& includeChars, const CharSet256& spaceChars);

}  // namespace korvel

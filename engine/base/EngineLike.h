#pragma once
// LIKE matching and the character comparison it uses.
//
// "%" matches any run of characters (also none), "_" exactly one character; every
// other pattern character must equal the text character by CompareChar under the
// table's language and sort id, so the match is case-sensitive (callers that want
// otherwise upper-case both sides first). Characters are whole GBK characters: "_"
// takes a two-byte character as one, and a pattern never matches half of one.

#include <cstdint>
#include <string_view>

namespace korvel {

// -1, 0 or 1. Language 0 compares the two bytes; release 3.24 first upper-cases both
// (ASCII letters, as US English does for single bytes), so LIKE ignores case on tables
// without a language. Another language compares under its locale.
int CompareChar(uint16_t languageId, uint16_t sortId, char c1, char c2);

bool MatchLikePattern(uint16_t languageId, uint16_t sortId, std::string_view text, std::string_view pattern);

}  // namespace korvel

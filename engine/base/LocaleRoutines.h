#pragma once
// The engine's locale routines: locale identifiers of a table's language and sort
// id, and the comparisons and case mappings of its strings under that locale.
// A language id of 0 ("ANSI Standard") means the table has no language; where a
// locale is still needed it stands for US English (locale 1033, sort 0).

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
class CodePageCaseMap;
}

namespace korvel {

// sort id << 16 | language id.
uint32_t MakeLocaleId(uint16_t languageId, uint16_t sortId);
// ((sub << 10) masked to 18 bits) | low 8 bits of the primary language id.
uint32_t MakeLanguageId(uint16_t primaryLanguage, uint16_t subLanguage);
// True when strings can be compared and case-mapped under the locale.
bool IsLocaleInstalled(uint32_t localeId);

// The two characters as one-character strings, compared under the locale with
// string sort and ignoring non-spacing marks: -1, 0 or 1.
int CompareCharLocale(uint32_t localeId, char c1, char c2);

// Compares two texts under the table's language and sort id (string sort, ignoring
// non-spacing marks, and case when asked): -1, 0 or 1. With a length above 0 both
// texts are that many bytes long; with 0 both end at their terminating zero.
// Language 0 compares under US English in release 3.12, and as bytes in release
// 3.24 (after upper-casing copies when ignoring case).
int CompareTextLocale(uint16_t languageId, uint16_t sortId, const char* s1, bool ignoreCase, int length,
                      const char* s2);
// The same over two texts of their own lengths. Language 0 in release 3.24 orders
// them as zero-terminated byte strings would be.
int CompareTextLocale(uint16_t languageId, uint16_t sortId, std::string_view s1, bool ignoreCase,
                      std::string_view s2);

// The case map whose mapped bytes order the table's texts when case is ignored: with it,
// CompareTextLocale ignoring case gives the order of the two mapped texts compared as
// unsigned bytes, a prefix first. nullptr where the texts compare under a locale. A
// caller that orders many texts maps each once and compares bytes.
const platform::CodePageCaseMap* ByteOrderCaseMap(uint16_t languageId, uint16_t sortId);

// Upper- or lower-cases the text in place under the table's locale (US English for
// language 0). The length never changes and two-byte GBK characters stay whole.
void UpperCaseLocale(uint16_t languageId, uint16_t sortId, std::string& text);
void LowerCaseLocale(uint16_t languageId, uint16_t sortId, std::string& text);
// The same on a zero-terminated text in a caller's buffer.
void UpperCaseLocale(uint16_t languageId, uint16_t sortId, char* text);
void LowerCaseLocale(uint16_t languageId, uint16_t sortId, char* text);

// The case mappings above never work in the caller's buffer itself (the mapped text
// is made apart and copied back), so no platform needs the mapping to be redirected.
inline constexpr bool MapInPlaceUnsafe = false;

}  // namespace korvel

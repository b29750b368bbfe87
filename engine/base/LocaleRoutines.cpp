/*
 * Compares and case-maps table strings by building a locale id from the table's language and sort
 * id and passing it to the platform layer. The exception is text comparison for language 0 in
 * release 3.24, which goes by bytes and, when case is ignored, through one shared upper-case map.
 * Case mapping itself uses US English for language 0 in either release.
 */
#include "engine/base/LocaleRoutines.h"

#include "engine/base/EngineRelease.h"
#include "platform/text/CodePageCaseMap.h"
#include "platform/text/WinLocale.h"

#include <algorithm>
#include <cstring>

namespace korvel {
namespace {

// SORT_STRINGSORT | NORM_IGNORENONSPACE, plus NORM_IGNORECASE when ignoring case.
uint32_t ComparisonFlags(bool ignoreCase) {
  uint32_t flags = platform::kSortStringSort | platform::kNormIgnoreNonSpace;
  return ignoreCase ? flags | platform::kNormIgnoreCase : flags;
}

// The locale of a table's language and sort id; US English for language 0.
uint32_t TableLocale(uint16_t languageId, uint16_t sortId) {
  // With language 0 the sort id is ignored.
  return languageId == 0 ? platform::kLocaleEnglishUS : MakeLocaleId(languageId, sortId);
}

// Release 3.24 orders the texts of a table without a language by their bytes, upper-
// cased as UpperCaseLocale(0, 0) does when case is ignored. Nothing is copied: this
// is every key comparison of such a table.
const platform::CodePageCaseMap& BytesUpperCase() {
  // Initialised once, on first use, and thread-safe by the language rules. It binds a reference,
  // so the map that Get returns has to outlive all later comparisons.
  static const platform::CodePageCaseMap& upperCase =
      platform::CodePageCaseMap::Get(platform::LocaleAnsiCodePage(TableLocale(0, 0)), platform::kMapUpperCase);
  return upperCase;
}

int CompareAsBytes(std::string_view s1, std::string_view s2, bool ignoreCase) {
  if (ignoreCase) return BytesUpperCase().Compare(s1, s2);
  const int c = s1.compare(s2);  // unsigned bytes; a prefix sorts first
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void MapInPlace(uint16_t languageId, uint16_t sortId, uint32_t mapFlags, std::string& text) {
  text = platform::MapStringLocale(TableLocale(languageId, sortId), mapFlags, text);
}

void MapInPlace(uint16_t languageId, uint16_t sortId, uint32_t mapFlags, char* text) {
  if (text == nullptr) return;
  const size_t length = std::strlen(text);
  const std::string mapped =
      platform::MapStringLocale(TableLocale(languageId, sortId), mapFlags, std::string_view(text, length));
  // Copies exactly the original length and leaves the terminating zero in place; this relies on
  // the mapping keeping the byte count.
  std::memcpy(text, mapped.data(), length);
}

}  // namespace

uint32_t MakeLocaleId(uint16_t languageId, uint16_t sortId) {
  return static_cast<uint32_t>(sortId) << 16 | languageId;
}

uint32_t MakeLanguageId(uint16_t primaryLanguage, uint16_t subLanguage) {
  // The mask keeps the low 8 bits of the sublanguage: sublanguage 2 with primary 7 gives 2048 | 7
  // = 2055, and sublanguage 257 gives the same as 1.
  return ((static_cast<uint32_t>(subLanguage) << 10) & 0x3FFFF) | (primaryLanguage & 0xFFu);
}

bool IsLocaleInstalled(uint32_t localeId) { return platform::IsValidLocaleId(localeId); }

int CompareCharLocale(uint32_t localeId, char c1, char c2) {
  return platform::CompareStringLocale(localeId, ComparisonFlags(false), std::string_view(&c1, 1),
                                       std::string_view(&c2, 1));
}

int CompareTextLocale(uint16_t languageId, uint16_t sortId, const char* s1, bool ignoreCase, int length,
                      const char* s2) {
  if (length > 0) {
    return CompareTextLocale(languageId, sortId, std::string_view(s1, static_cast<size_t>(length)), ignoreCase,
                             std::string_view(s2, static_cast<size_t>(length)));
  }
  // A zero or negative length lands here, and each text is measured up to its own zero, so the two
  // may differ in length. A positive length takes in zero bytes as well.
  return CompareTextLocale(languageId, sortId, std::string_view(s1), ignoreCase, std::string_view(s2));
}

int CompareTextLocale(uint16_t languageId, uint16_t sortId, std::string_view s1, bool ignoreCase,
                      std::string_view s2) {
  if (languageId == 0 && IsRelease324()) return CompareAsBytes(s1, s2, ignoreCase);
  return platform::CompareStringLocale(TableLocale(languageId, sortId), ComparisonFlags(ignoreCase), s1, s2);
}

const platform::CodePageCaseMap* ByteOrderCaseMap(uint16_t languageId, uint16_t /*sortId*/) {
  // Tests the same condition as CompareTextLocale; if the two drift apart, callers that sort
  // premapped bytes get a different order from direct comparison.
  return languageId == 0 && IsRelease324() ? &BytesUpperCase() : nullptr;
}

void UpperCaseLocale(uint16_t languageId, uint16_t sortId, std::string& text) {
  MapInPlace(languageId, sortId, platform::kMapUpperCase, text);
}
void LowerCaseLocale(uint16_t languageId, uint16_t sortId, std::string& text) {
  MapInPlace(languageId, sortId, platform::kMapLowerCase, text);
}
void UpperCaseLocale(uint16_t languageId, uint16_t sortId, char* text) {
  MapInPlace(languageId, sortId, platform::kMapUpperCase, text);
}
void LowerCaseLocale(uint16_t languageId, uint16_t sortId, char* text) {
  MapInPlace(languageId, sortId, platform::kMapLowerCase, text);
}

}  // namespace korvel

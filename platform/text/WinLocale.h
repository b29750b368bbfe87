#pragma once
// Locale comparison and case mapping of GBK/ANSI byte texts, standing in for the
// Windows locale calls that the engine relies on (string comparison, string case
// mapping, the "is this locale installed" test).
//
// A locale is a Windows locale identifier: sort id << 16 | language id. A text is
// read in the locale's ANSI code page (1252 for the Western locales, 936 for Chinese
// PRC ...) and compared by an ICU collator of that locale. The order depends only on
// the locale id, the flags and the ICU data, never on the process's environment, so
// every process orders texts (and therefore index keys on disk) alike.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

using LocaleId = uint32_t;

// Comparison flags (the values of the Windows flags they stand for).
enum : uint32_t {
  kNormIgnoreCase = 0x0001,
  kNormIgnoreNonSpace = 0x0002,  // accents and other non-spacing marks
  kNormIgnoreSymbols = 0x0004,
  kSortStringSort = 0x1000,  // punctuation sorts as symbols, not ignored as in word sort
};

// Case-mapping flags.
enum : uint32_t {
  kMapLowerCase = 0x0100,
  kMapUpperCase = 0x0200,
};

// The US English locale (language 1033, default sort).
constexpr LocaleId kLocaleEnglishUS = 1033;

// True for a locale the layer has: a known language with its default sort id or one
// of that language's alternative sorts (German phone book 1, Chinese PRC stroke 2).
bool IsValidLocaleId(LocaleId locale);

// The ANSI code page the locale's texts are read in. A locale that is not valid uses
// its language's code page, and an unknown language 1252.
int LocaleAnsiCodePage(LocaleId locale);

// Three-way comparison (-1, 0, 1) of two byte texts under the locale and flags.
// A locale that is not valid compares as its language's default sort, and an
// unknown language under the root collation, so the result is always an order.
int CompareStringLocale(LocaleId locale, uint32_t flags, std::string_view a, std::string_view b);

// The sort key of a byte text under the locale and flags: two texts' keys, compared
// byte by byte (a key that is the start of another first), are in the order
// CompareStringLocale gives them, and equal where it finds them equal. A sort makes
// each text's key once instead of comparing the texts over and over.
std::string LocaleSortKey(LocaleId locale, uint32_t flags, std::string_view text);
// The same key appended to `keys` (no byte of a key is zero, so a zero after it ends it
// before any longer key). A sort that makes thousands of keys keeps them in one room.
void AppendLocaleSortKey(LocaleId locale, uint32_t flags, std::string_view text, std::string& keys);

// The text upper- or lower-cased (kMapUpperCase / kMapLowerCase) under the locale.
// The result has the same bytes wherever a character does not change, is in the
// same code page and has the same length: a character changes only when its simple
// one-to-one case partner is a character of the code page of the same byte length.
// Two-byte GBK characters stay whole: under a single-byte code page they are not
// touched at all, so an ASCII letter in a trail byte never changes.
std::string MapStringLocale(LocaleId locale, uint32_t mapFlags, std::string_view text);

}  // namespace platform

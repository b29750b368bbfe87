#pragma once
// The fixed list of language names a table definition may name, with their language
// ids (sublanguage * 1024 + primary language), and the sort orders of each language.
// Position 0, "ANSI Standard" (id 0), is the table without a language: its strings
// order as bytes.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

struct LanguageEntry {
  const char* name;
  uint16_t languageId;
};

// The 99 entries in their fixed order.
std::span<const LanguageEntry> LanguageList();

// True when the name is in the list (without regard to case).
bool IsLanguageName(std::string_view name);
// The language id of the first entry of that name (without regard to case); 0 when none.
uint16_t LanguageIdFromName(std::string_view name);

// The sort-order names of a language: "Default Order", then "German Phone Book Order"
// for the German languages. A language id not in the list has "Default Order" only.
std::vector<std::string> SortOrderNames(uint16_t languageId);
// True when the name is one of the language's sort-order names (without regard to case).
bool IsSortName(uint16_t languageId, std::string_view name);
// The sort id of a sort-order name: 0 for "Default Order" and for any name that is not
// one of the language's; the German phone-book sort id 1 for "German Phone Book Order".
uint16_t SortIdFromName(uint16_t languageId, std::string_view name);

}  // namespace korvel

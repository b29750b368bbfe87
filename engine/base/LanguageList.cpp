/*
 * Looks up the language and sort-order names a table definition may carry and turns them into
 * numeric ids. The two language lookups scan the same constant array; the sort-order functions
 * depend on one test for the German ids. The ids are the two halves that MakeLocaleId packs into a
 * locale. Nothing here changes at run time, so the calls need no order and no locking.
 */
#include "engine/base/LanguageList.h"

#include "platform/text/Gbk.h"

#include <iterator>

namespace korvel {
namespace {

// An id is sublanguage * 1024 + primary language: "German (Swiss)" 2055 is 2 * 1024 + 7. The entry
// with id 0 has to stay first, since the header fixes its position.
constexpr LanguageEntry kLanguages[] = {
    {"ANSI Standard", 0}, {"Afrikaans", 1078}, {"Albanian", 1052}, {"Arabic (Saudi Arabia)", 1025},
    {"Arabic (Iraq)", 2049}, {"Arabic (Egypt)", 3073}, {"Arabic (Libya)", 4097}, {"Arabic (Algeria)", 5121},
    {"Arabic (Morocco)", 6145}, {"Arabic (Tunisia)", 7169}, {"Arabic (Oman)", 8193},
    {"Arabic (Yemen)", 9217}, {"Arabic (Syria)", 10241}, {"Arabic (Jordan)", 11265},
    {"Arabic (Lebanon)", 12289}, {"Arabic (Kuwait)", 13313}, {"Arabic (U.A.E)", 14337},
    {"Arabic (Bahrain)", 15361}, {"Arabic (Qatar)", 16385}, {"Basque", 1069}, {"Belarusian", 1059},
    {"Bulgarian", 1026}, {"Catalan", 1027}, {"Croatian", 1050}, {"Czech", 1029}, {"Danish", 1030},
    {"Dutch (Standard)", 1043}, {"Dutch (Belgian)", 2067}, {"English (USA)", 1033}, {"English (UK)", 2057},
    {"English (Australian)", 3081}, {"English (Canadian)", 4105}, {"English (New Zealand)", 5129},
    {"English (Irish)", 6153}, {"English (South Africa)", 7177}, {"English (Jamaica)", 8201},
    {"English (Caribbean)", 9225}, {"English (Belize)", 10249}, {"English (Trinidad)", 11273},
    {"Estonian", 1061}, {"Faeroese", 1080}, {"Farsi", 1065}, {"Finnish", 1035}, {"French (Standard)", 1036},
    {"French (Belgian)", 2060}, {"French (Canadian)", 3084}, {"French (Swiss)", 4108},
    {"French (Luxembourg)", 5132}, {"German (Standard)", 1031}, {"German (Swiss)", 2055},
    {"German (Austrian)", 3079}, {"German (Luxembourg)", 4103}, {"German (Liechtenstein)", 5127},
    {"Greek", 1032}, {"Hebrew", 1037}, {"Hungarian", 1038}, {"Icelandic", 1039}, {"Indonesian", 1057},
    {"Italian (Standard)", 1040}, {"Italian (Swiss)", 2064}, {"Latvian", 1062}, {"Lithuanian", 1063},
    {"Norwegian (Bokmal)", 1044}, {"Norwegian (Nynorsk)", 2068}, {"Polish", 1045},
    {"Portuguese (Standard)", 2070}, {"Portuguese (Brazilian)", 1046}, {"Romanian", 1048}, {"Russian", 1049},
    {"Serbian (Latin)", 2074}, {"Serbian (Cyrillic)", 3098}, {"Slovak", 1051}, {"Slovenian", 1060},
    {"Spanish (Castilian)", 1034}, {"Spanish (Mexican)", 2058}, {"Spanish (Modern)", 3082},
    {"Spanish (Guatemala)", 4106}, {"Spanish (Costa Rica)", 5130}, {"Spanish (Panama)", 6154},
    {"Spanish (Dominican Republic)", 7178}, {"Spanish (Venezuela)", 8202}, {"Spanish (Colombia)", 9226},
    {"Spanish (Peru)", 10250}, {"Spanish (Argentina)", 11274}, {"Spanish (Ecuador)", 12298},
    {"Spanish (Chile)", 13322}, {"Spanish (Uruguay)", 14346}, {"Spanish (Paraguay)", 15370},
    {"Spanish (Bolivia)", 16394}, {"Spanish (El Salvador)", 17418}, {"Spanish (Honduras)", 18442},
    {"Spanish (Nicaragua)", 19466}, {"Spanish (Puerto Rico)", 20490}, {"Swedish (Standard)", 1053},
    {"Swedish (Finland)", 2077}, {"Thai", 1054}, {"Turkish", 1055}, {"Ukranian", 1058}, {"Vietnamese", 1066},
};
// Stops the build when an entry is added or dropped without adjusting the documented count.
static_assert(std::size(kLanguages) == 99);

constexpr const char* kDefaultOrder = "Default Order";
constexpr const char* kGermanPhoneBookOrder = "German Phone Book Order";
// The sort id the locale layer reads as the German phone-book order.
constexpr uint16_t kGermanPhoneBookSortId = 1;

// The five German entries ("German (Standard)" to "German (Liechtenstein)").
bool HasGermanPhoneBookOrder(uint16_t languageId) {
  // All five share primary language 7 and differ only in the sublanguage, 1 to 5: 1031 is 1 * 1024
  // + 7 and 5127 is 5 * 1024 + 7.
  return languageId == 1031 || languageId == 2055 || languageId == 3079 || languageId == 4103 ||
         languageId == 5127;
}

}  // namespace

std::span<const LanguageEntry> LanguageList() { return kLanguages; }

bool IsLanguageName(std::string_view name) {
  for (const LanguageEntry& entry : kLanguages) {
    if (platform::GbkSameTextIgnoreAsciiCase(entry.name, name)) return true;
  }
  return false;
}

uint16_t LanguageIdFromName(std::string_view name) {
  for (const LanguageEntry& entry : kLanguages) {
    if (platform::GbkSameTextIgnoreAsciiCase(entry.name, name)) return entry.languageId;
  }
  // This is also the id of "ANSI Standard", so a caller that must tell an unknown name from that
  // entry has to ask IsLanguageName.
  return 0;
}

// Builds a new vector of copies on each call, so the caller owns the result; the default order is
// at index 0.
std::vector<std::string> SortOrderNames(uint16_t languageId) {
  std::vector<std::string> names{kDefaultOrder};
  if (HasGermanPhoneBookOrder(languageId)) names.emplace_back(kGermanPhoneBookOrder);
  return names;
}

bool IsSortName(uint16_t languageId, std::string_view name) {
  // The returned vector is bound by the loop and lives until it ends.
  for (const std::string& sortName : SortOrderNames(languageId)) {
    if (platform::GbkSameTextIgnoreAsciiCase(sortName, name)) return true;
  }
  return false;
}

uint16_t SortIdFromName(uint16_t languageId, std::string_view name) {
  // The language is tested as well as the name, so the phone-book name with 1033 gives 0, just as
  // "Default Order" does. With 1031 the result is 1, and the locale id becomes 1 << 16 | 1031 =
  // 66567.
  if (HasGermanPhoneBookOrder(languageId) && platform::GbkSameTextIgnoreAsciiCase(kGermanPhoneBookOrder, name)) {
    return kGermanPhoneBookSortId;
  }
  return 0;
}

}  // namespace korvel

#include "platform/text/WinLocale.h"

#include "platform/text/AnsiCodePage.h"
#include "platform/text/CodePageCaseMap.h"

#include <unicode/ucol.h>

#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>

namespace platform {
namespace {

struct LanguageLocale {
  uint16_t languageId;
  const char* icuName;
  int codePage;
};

// Every language the engine's language list names, plus the East Asian languages a
// table of another installation may carry. Language ids as Windows numbers them.
constexpr LanguageLocale kLanguages[] = {
    {1078, "af_ZA", 1252}, {1052, "sq_AL", 1250},
    {1025, "ar_SA", 1256}, {2049, "ar_IQ", 1256}, {3073, "ar_EG", 1256}, {4097, "ar_LY", 1256},
    {5121, "ar_DZ", 1256}, {6145, "ar_MA", 1256}, {7169, "ar_TN", 1256}, {8193, "ar_OM", 1256},
    {9217, "ar_YE", 1256}, {10241, "ar_SY", 1256}, {11265, "ar_JO", 1256}, {12289, "ar_LB", 1256},
    {13313, "ar_KW", 1256}, {14337, "ar_AE", 1256}, {15361, "ar_BH", 1256}, {16385, "ar_QA", 1256},
    {1069, "eu_ES", 1252}, {1059, "be_BY", 1251}, {1026, "bg_BG", 1251}, {1027, "ca_ES", 1252},
    {1050, "hr_HR", 1250}, {1029, "cs_CZ", 1250}, {1030, "da_DK", 1252},
    {1043, "nl_NL", 1252}, {2067, "nl_BE", 1252},
    {1033, "en_US", 1252}, {2057, "en_GB", 1252}, {3081, "en_AU", 1252}, {4105, "en_CA", 1252},
    {5129, "en_NZ", 1252}, {6153, "en_IE", 1252}, {7177, "en_ZA", 1252}, {8201, "en_JM", 1252},
    {9225, "en_029", 1252}, {10249, "en_BZ", 1252}, {11273, "en_TT", 1252},
    {1061, "et_EE", 1257}, {1080, "fo_FO", 1252}, {1065, "fa_IR", 1256}, {1035, "fi_FI", 1252},
    {1036, "fr_FR", 1252}, {2060, "fr_BE", 1252}, {3084, "fr_CA", 1252}, {4108, "fr_CH", 1252},
    {5132, "fr_LU", 1252},
    {1031, "de_DE", 1252}, {2055, "de_CH", 1252}, {3079, "de_AT", 1252}, {4103, "de_LU", 1252},
    {5127, "de_LI", 1252},
    {1032, "el_GR", 1253}, {1037, "he_IL", 1255}, {1038, "hu_HU", 1250}, {1039, "is_IS", 1252},
    {1057, "id_ID", 1252}, {1040, "it_IT", 1252}, {2064, "it_CH", 1252},
    {1062, "lv_LV", 1257}, {1063, "lt_LT", 1257}, {1044, "nb_NO", 1252}, {2068, "nn_NO", 1252},
    {1045, "pl_PL", 1250}, {2070, "pt_PT", 1252}, {1046, "pt_BR", 1252}, {1048, "ro_RO", 1250},
    {1049, "ru_RU", 1251}, {2074, "sr_Latn_RS", 1250}, {3098, "sr_Cyrl_RS", 1251},
    {1051, "sk_SK", 1250}, {1060, "sl_SI", 1250},
    {1034, "es_ES@collation=traditional", 1252}, {2058, "es_MX", 1252}, {3082, "es_ES", 1252},
    {4106, "es_GT", 1252}, {5130, "es_CR", 1252}, {6154, "es_PA", 1252}, {7178, "es_DO", 1252},
    {8202, "es_VE", 1252}, {9226, "es_CO", 1252}, {10250, "es_PE", 1252}, {11274, "es_AR", 1252},
    {12298, "es_EC", 1252}, {13322, "es_CL", 1252}, {14346, "es_UY", 1252}, {15370, "es_PY", 1252},
    {16394, "es_BO", 1252}, {17418, "es_SV", 1252}, {18442, "es_HN", 1252}, {19466, "es_NI", 1252},
    {20490, "es_PR", 1252},
    {1053, "sv_SE", 1252}, {2077, "sv_FI", 1252}, {1054, "th_TH", 874}, {1055, "tr_TR", 1254},
    {1058, "uk_UA", 1251}, {1066, "vi_VN", 1258},
    {2052, "zh_CN", 936}, {4100, "zh_SG", 936}, {1028, "zh_TW@collation=stroke", 950},
    {3076, "zh_HK@collation=stroke", 950}, {5124, "zh_MO@collation=stroke", 950},
    {1041, "ja_JP", 932}, {1042, "ko_KR", 949},
};

struct AlternativeSort {
  uint16_t primaryLanguage;  // low 10 bits of the language id
  uint16_t sortId;
  const char* keyword;       // appended to the language's locale name
};

constexpr AlternativeSort kAlternativeSorts[] = {
    {7, 1, "@collation=phonebook"},  // German phone book
    {4, 2, "@collation=stroke"},     // Chinese stroke count (PRC and Singapore)
};

constexpr int kFallbackCodePage = 1252;

const LanguageLocale* FindLanguage(uint16_t languageId) {
  for (const auto& l : kLanguages) {
    if (l.languageId == languageId) return &l;
  }
  return nullptr;
}

const AlternativeSort* FindAlternativeSort(const LanguageLocale& language, uint16_t sortId) {
  for (const auto& s : kAlternativeSorts) {
    if (s.sortId == sortId && s.primaryLanguage == (language.languageId & 0x3FF)) return &s;
  }
  return nullptr;
}

uint16_t LanguageOf(LocaleId locale) { return static_cast<uint16_t>(locale & 0xFFFF); }
uint16_t SortOf(LocaleId locale) { return static_cast<uint16_t>(locale >> 16); }

// The ICU locale name that a locale id compares under.
std::string CollationLocaleName(LocaleId locale) {
  const LanguageLocale* language = FindLanguage(LanguageOf(locale));
  if (!language) return "root";
  std::string name = language->icuName;
  if (const AlternativeSort* sort = FindAlternativeSort(*language, SortOf(locale))) {
    name = name.substr(0, name.find('@')) + sort->keyword;
  }
  return name;
}

// The collator attributes that the comparison flags select.
uint32_t AttributeFlags(uint32_t flags) {
  return flags & (kNormIgnoreCase | kNormIgnoreNonSpace | kNormIgnoreSymbols | kSortStringSort);
}

struct CollatorCloser {
  void operator()(UCollator* c) const { ucol_close(c); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorCloser>;

CollatorPtr OpenCollator(const std::string& localeName, uint32_t flags) {
  UErrorCode status = U_ZERO_ERROR;
  CollatorPtr collator(ucol_open(localeName.c_str(), &status));
  if (U_FAILURE(status)) throw std::runtime_error("ICU has no collator for " + localeName);
  const bool ignoreCase = flags & kNormIgnoreCase;
  const bool ignoreMarks = flags & kNormIgnoreNonSpace;
  UColAttributeValue strength = UCOL_TERTIARY;
  if (ignoreMarks) {
    strength = UCOL_PRIMARY;
  } else if (ignoreCase) {
    strength = UCOL_SECONDARY;
  }
  ucol_setAttribute(collator.get(), UCOL_STRENGTH, strength, &status);
  // Ignoring marks but not case still tells "a" from "A".
  ucol_setAttribute(collator.get(), UCOL_CASE_LEVEL, (ignoreMarks && !ignoreCase) ? UCOL_ON : UCOL_OFF,
                    &status);
  const bool symbolsIgnorable = (flags & kNormIgnoreSymbols) || !(flags & kSortStringSort);
  ucol_setAttribute(collator.get(), UCOL_ALTERNATE_HANDLING, symbolsIgnorable ? UCOL_SHIFTED : UCOL_NON_IGNORABLE,
                    &status);
  ucol_setAttribute(collator.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
  if (U_FAILURE(status)) throw std::runtime_error("cannot set up the collator for " + localeName);
  return collator;
}

// Collators are made once per (locale id, flags) and only read afterwards; ICU lets
// any number of threads compare with one collator at the same time.
// Look-ups (every comparison) share the lock; only making a collator excludes.
const UCollator* CollatorFor(LocaleId locale, uint32_t flags) {
  static std::shared_mutex mutex;
  static std::map<uint64_t, CollatorPtr> collators;
  const uint64_t key = static_cast<uint64_t>(locale) << 32 | AttributeFlags(flags);
  {
    std::shared_lock<std::shared_mutex> reading(mutex);
    auto it = collators.find(key);
    if (it != collators.end()) return it->second.get();
  }
  std::unique_lock<std::shared_mutex> writing(mutex);
  auto it = collators.find(key);
  if (it == collators.end()) {
    it = collators.emplace(key, OpenCollator(CollationLocaleName(locale), AttributeFlags(flags))).first;
  }
  return it->second.get();
}

}  // namespace

bool IsValidLocaleId(LocaleId locale) {
  const LanguageLocale* language = FindLanguage(LanguageOf(locale));
  if (!language) return false;
  return SortOf(locale) == 0 || FindAlternativeSort(*language, SortOf(locale)) != nullptr;
}

int LocaleAnsiCodePage(LocaleId locale) {
  const LanguageLocale* language = FindLanguage(LanguageOf(locale));
  return language ? language->codePage : kFallbackCodePage;
}

int CompareStringLocale(LocaleId locale, uint32_t flags, std::string_view a, std::string_view b) {
  // A text sorts even with itself under every flag; a sort meets many equal keys.
  if (a == b) return 0;
  const AnsiCodePage& page = AnsiCodePage::Get(LocaleAnsiCodePage(locale));
  // A sort compares over and over: the texts are decoded into room kept per thread.
  thread_local std::u16string ua, ub;
  page.Decode(a, ua);
  page.Decode(b, ub);
  const UCollator* collator = CollatorFor(locale, flags);
  UCollationResult r = ucol_strcoll(collator, reinterpret_cast<const UChar*>(ua.data()),
                                    static_cast<int32_t>(ua.size()), reinterpret_cast<const UChar*>(ub.data()),
                                    static_cast<int32_t>(ub.size()));
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

std::string LocaleSortKey(LocaleId locale, uint32_t flags, std::string_view text) {
  std::string key;
  AppendLocaleSortKey(locale, flags, text, key);
  return key;
}

void AppendLocaleSortKey(LocaleId locale, uint32_t flags, std::string_view text, std::string& keys) {
  // A sort asks for key after key under one locale: its code page and collator are
  // looked up once per thread, not under the shared locks at every key.
  thread_local struct {
    LocaleId locale = 0;
    uint32_t flags = 0;
    const AnsiCodePage* page = nullptr;
    const UCollator* collator = nullptr;
  } last;
  if (!last.collator || last.locale != locale || last.flags != flags) {
    last.page = &AnsiCodePage::Get(LocaleAnsiCodePage(locale));
    last.collator = CollatorFor(locale, flags);
    last.locale = locale;
    last.flags = flags;
  }
  thread_local std::u16string decoded;
  last.page->Decode(text, decoded);
  const auto* chars = reinterpret_cast<const UChar*>(decoded.data());
  const auto length = static_cast<int32_t>(decoded.size());
  // ICU's key ends in a zero byte and holds no other: the key is what precedes it. It is
  // written straight after the keys already made, into room that a guess leaves.
  const size_t at = keys.size();
  size_t room = decoded.size() * 4 + 16;
  keys.resize(at + room);
  auto size = static_cast<size_t>(ucol_getSortKey(last.collator, chars, length,
                                                  reinterpret_cast<uint8_t*>(keys.data() + at),
                                                  static_cast<int32_t>(room)));
  if (size > room) {
    room = size;
    keys.resize(at + room);
    size = static_cast<size_t>(ucol_getSortKey(last.collator, chars, length,
                                               reinterpret_cast<uint8_t*>(keys.data() + at),
                                               static_cast<int32_t>(room)));
  }
  keys.resize(at + (size > 0 ? size - 1 : 0));
}

std::string MapStringLocale(LocaleId locale, uint32_t mapFlags, std::string_view text) {
  return CodePageCaseMap::Get(LocaleAnsiCodePage(locale), mapFlags).Map(text);
}

}  // namespace platform

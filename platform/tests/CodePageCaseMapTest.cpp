// The case maps read from tables give, for every character of a code page, what
// decoding it, mapping it with ICU and encoding it again gives; a text is mapped
// character by character, GBK pairs whole; two texts compare as their mapped bytes.

#include "platform/text/AnsiCodePage.h"
#include "platform/text/CodePageCaseMap.h"
#include "platform/text/Gbk.h"
#include "platform/text/WinLocale.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

// The character's partner worked out afresh: decoded, mapped, encoded.
std::string PartnerOf(const AnsiCodePage& page, const std::string& character, uint32_t mapFlags) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(character.data());
  const AnsiCodePage::Character c = page.DecodeAt(bytes, character.size());
  if (static_cast<size_t>(c.length) != character.size()) return character;
  const UChar32 point = static_cast<UChar32>(c.codePoint);
  const UChar32 partner = mapFlags == kMapUpperCase ? u_toupper(point) : u_tolower(point);
  const std::string mapped = page.Encode(static_cast<char32_t>(partner));
  return mapped.size() == character.size() ? mapped : character;
}

TEST(CodePageCaseMap, EveryCharacterMapsAsItsDecodedPartner) {
  for (int codePage : {1250, 1251, 1252, 936}) {
    const AnsiCodePage& page = AnsiCodePage::Get(codePage);
    for (uint32_t flags : {kMapUpperCase, kMapLowerCase}) {
      const CodePageCaseMap& map = CodePageCaseMap::Get(codePage, flags);
      int differing = 0;
      for (int b = 0; b < 256; ++b) {
        const std::string single(1, static_cast<char>(b));
        if (map.Map(single) != PartnerOf(page, single, flags)) ++differing;
      }
      for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
          if (!IsGbkTrailByte(static_cast<unsigned char>(trail))) continue;
          const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
          // A single-byte code page leaves a GBK pair alone.
          const std::string expected = page.IsDoubleByte() ? PartnerOf(page, pair, flags) : pair;
          if (map.Map(pair) != expected) ++differing;
        }
      }
      EXPECT_EQ(differing, 0) << "code page " << codePage << (flags == kMapUpperCase ? " upper" : " lower");
    }
  }
}

TEST(CodePageCaseMap, ATextMapsCharacterByCharacter) {
  const CodePageCaseMap& upper936 = CodePageCaseMap::Get(936, kMapUpperCase);
  const CodePageCaseMap& upper1252 = CodePageCaseMap::Get(1252, kMapUpperCase);
  // A pair whose trail byte is "a", a full-width letter, a lone lead byte at the end.
  const std::string text = "a\x81\x61" + Gbk("ａ") + "b\x81";
  EXPECT_EQ(upper936.Map(text), "A\x81\x61" + Gbk("Ａ") + "B\x81");
  EXPECT_EQ(upper1252.Map(text), "A\x81\x61" + Gbk("ａ") + "B\x81");
  EXPECT_EQ(upper1252.Map(""), "");
  // The direction the flags select; neither leaves the text as it is.
  EXPECT_EQ(CodePageCaseMap::Get(1252, kMapLowerCase).Map("AbC"), "abc");
  EXPECT_EQ(CodePageCaseMap::Get(1252, 0).Map("AbC"), "AbC");
}

TEST(CodePageCaseMap, TextsCompareAsTheirMappedBytes) {
  const std::vector<std::string> texts = {"",      "a",        "A",         "ab",       "aB",    "b",
                                          "\xE9", "\xC9",     "\xFF",      "z\x81\x61", "Z\x81" "A", "\x81",
                                          Gbk("ａ"), Gbk("Ａ"), Gbk("ａｂ"), "\x80",     "\x7F",   "a\x81"};
  for (int codePage : {1252, 936}) {
    const CodePageCaseMap& map = CodePageCaseMap::Get(codePage, kMapUpperCase);
    for (const std::string& a : texts) {
      for (const std::string& b : texts) {
        const int bytes = map.Map(a).compare(map.Map(b));
        EXPECT_EQ(map.Compare(a, b), bytes < 0 ? -1 : (bytes > 0 ? 1 : 0)) << codePage << " " << a << " " << b;
      }
    }
  }
}

}  // namespace

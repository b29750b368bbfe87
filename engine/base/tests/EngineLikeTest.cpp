/*
 * Checks the engine's LIKE matching, where % stands for any run of characters, even an empty one,
 * and _ for exactly one. The tests run under both engine releases, because text without a language
 * is compared with regard to case in R312 and without it in R324. Others check that a two-byte GBK
 * character counts as one and that another language compares by its locale.
 */
#include "engine/base/EngineLike.h"

#include <gtest/gtest.h>

#include "engine/base/EngineRelease.h"
#include "platform/text/Gbk.h"

using namespace korvel;

namespace {
class EngineLike : public ::testing::TestWithParam<EngineRelease> {
 protected:
  void SetUp() override { SetEngineRelease(GetParam()); }
  void TearDown() override {
    SetEngineRelease(EngineRelease::R324);
  }
  // Matches as for a table without a language, the setting whose case handling depends on the
  // release.
  static bool Like(std::string_view text, std::string_view pattern) { return MatchLikePattern(0, 0, text, pattern); }
};
}  // namespace

TEST_P(EngineLike, WildcardsMatchRunsAndSingleCharacters) {
  // The whole text has to match, not a part of it: "abcd" fails "abc". After a % the rest is tried
  // again further on: in "aab" the tail "ab" fails at the first "a" and fits at the second.
  struct Case {
    const char* text;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"", "%", true},
      {"abc", "%", true},
      {"abc", "ab%", true},
      {"ab", "ab%", true},
      {"xab", "ab%", false},
      {"abcabd", "%abd", true},  // the tail's first character occurs earlier
      {"aab", "%ab", true},
      {"abab", "%ab", true},
      {"abac", "%ab", false},
      {"", "_", false},
      {"a", "_", true},
      {"ab", "_", false},
      {"abc", "a_c", true},
      {"abc", "abc", true},
      {"abcd", "abc", false},
      {"ab", "abc", false},
      {"", "", true},
      {"a", "", false},
      {"a%c", "a%c", true},
      {"xyz", "%y%", true},
      {"xyz", "%q%", false},
      {"abc", "%%c", true},
      {"abc", "a%b%c", true},
      {"ac", "a%b%c", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Like(c.text, c.pattern), c.matches) << c.text << " LIKE " << c.pattern;
}

TEST_P(EngineLike, CaseOnTablesWithoutLanguageDependsOnTheRelease) {
  const bool ignoresCase = GetParam() == EngineRelease::R324;
  EXPECT_EQ(Like("Smith", "smi%"), ignoresCase);
  // By byte value "a" (97) comes after "B" (66), giving 1; with case ignored it comes before,
  // giving -1.
  EXPECT_EQ(CompareChar(0, 0, 'a', 'B'), ignoresCase ? -1 : 1);
  EXPECT_TRUE(Like("Smith", "Smi%"));
}

TEST_P(EngineLike, TwoByteCharactersStayWhole) {
  static const std::string zhang = platform::Gbk("张三");
  static const std::string zhangPattern = platform::Gbk("张_");
  static const std::string trailA = "\x81\x41";  // a character whose trail byte is "A"
  // The _ takes the second character with both its bytes; a match by bytes would leave one over
  // and fail.
  EXPECT_TRUE(Like(zhang, zhangPattern));
  EXPECT_TRUE(Like(zhang, platform::Gbk("%三")));
  EXPECT_FALSE(Like(zhang, platform::Gbk("张")));
  // The byte 0x41 is there, but as the second half of a character, so it is no "A" to be found.
  EXPECT_FALSE(Like(trailA, "%A%"));
  // The % has to step over "x" and the whole two-byte character before the last byte can count as
  // an "A".
  EXPECT_TRUE(Like("x" + trailA + "A", "%A"));
  EXPECT_FALSE(Like(trailA, "__"));
}

TEST_P(EngineLike, OtherLanguagesCompareUnderTheirLocale) {
  EXPECT_TRUE(MatchLikePattern(1033, 0, "ABC", "A%C"));
  EXPECT_FALSE(MatchLikePattern(1033, 0, "ABC", "a%c"));  // the locale keeps case apart
  EXPECT_TRUE(MatchLikePattern(1033, 0, "caf\xE9", "cafe"));  // non-spacing marks are ignored
  // The same call without a language follows the release again, which shows that the locale's case
  // rule comes from the first argument.
  EXPECT_EQ(MatchLikePattern(0, 0, "ABC", "a%c"), GetParam() == EngineRelease::R324);
}

INSTANTIATE_TEST_SUITE_P(Releases, EngineLike, ::testing::Values(EngineRelease::R312, EngineRelease::R324),
                         [](const auto& info) { return info.param == EngineRelease::R312 ? "R312" : "R324"; });

/*
 * Checks how locale ids are composed and how text is compared and case-mapped under them. The
 * parameterized tests run once for each of two engine releases. SetUp selects the release before
 * the routines are called, and TearDown puts R324 back so that a later test does not inherit R312.
 */
#include "engine/base/LocaleRoutines.h"

#include "engine/base/EngineRelease.h"
#include "engine/base/OSVersionRoutines.h"
#include "platform/text/Gbk.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

using namespace korvel;
using platform::Gbk;

namespace {
class LocaleRoutines : public ::testing::TestWithParam<EngineRelease> {
 protected:
  void SetUp() override { SetEngineRelease(GetParam()); }
  void TearDown() override { SetEngineRelease(EngineRelease::R324); }
};
INSTANTIATE_TEST_SUITE_P(Releases, LocaleRoutines, ::testing::Values(EngineRelease::R312, EngineRelease::R324));

const std::string kTrailA = "\x81\x61";  // 乤: its trail byte is "a"
}  // namespace

TEST(LocaleIds, ComposeAsTheSystemDoes) {
  // The sort id sits above the 16-bit language id: 1 << 16 | 0x407 is 0x10407.
  EXPECT_EQ(MakeLocaleId(1031, 1), 0x10407u);
  EXPECT_EQ(MakeLocaleId(1033, 0), 1033u);
  EXPECT_EQ(MakeLanguageId(9, 1), 1033u);
  // The second argument is shifted past ten bits: 20 * 1024 + 10 is 20490.
  EXPECT_EQ(MakeLanguageId(10, 20), 20490u);
  EXPECT_EQ(MakeLanguageId(0x1FF, 2), 2048u + 0xFF);  // only the primary id's low 8 bits
  EXPECT_TRUE(IsLocaleInstalled(MakeLocaleId(1031, 1)));
  EXPECT_TRUE(IsLocaleInstalled(MakeLocaleId(2052, 0)));
  EXPECT_FALSE(IsLocaleInstalled(MakeLocaleId(1033, 1)));
  EXPECT_FALSE(IsLocaleInstalled(MakeLocaleId(4242, 0)));
}

TEST_P(LocaleRoutines, LanguageZeroDiffersBetweenReleases) {
  const bool bytes = GetParam() == EngineRelease::R324;
  // US English puts "a" before "B"; byte order puts "B" (0x42) first.
  EXPECT_EQ(CompareTextLocale(0, 0, "a", false, 0, "B"), bytes ? 1 : -1);
  EXPECT_EQ(CompareTextLocale(0, 0, "abc", true, 0, "ABC"), 0);
  // As bytes "a" (0x61) follows "A" (0x41), giving 1, while the locale order puts lower case
  // first, giving -1.
  EXPECT_EQ(CompareTextLocale(0, 0, "abc", false, 0, "ABC"), bytes ? 1 : -1);
  EXPECT_EQ(CompareTextLocale(0, 0, "ab", false, 0, "abc"), -1);
  EXPECT_EQ(CompareTextLocale(0, 0, "abX", false, 2, "abY"), 0);  // only the given length
  EXPECT_EQ(CompareTextLocale(0, 0, "abX", false, 3, "abY"), -1);
  // A table with a language compares under its locale in both releases.
  EXPECT_EQ(CompareTextLocale(1033, 0, "a", false, 0, "B"), -1);
  // In GBK bytes 中 (0xD6D0) comes before 丌 (0xD8A2), so -1 shows that the locale's order decided.
  EXPECT_EQ(CompareTextLocale(2052, 0, Gbk("丌"), false, Gbk("中")), -1);
}

TEST_P(LocaleRoutines, CaseMappingLeavesGbkCharactersWhole) {
  for (uint16_t language : {0, 1033, 2052}) {
    // Mapping byte by byte would turn the trail byte 0x61 into 0x41 and so make another character.
    // The ASCII letters on both sides show that mapping resumes correctly after a two-byte
    // character.
    std::string text = "ab" + kTrailA + Gbk("表") + "z";
    UpperCaseLocale(language, 0, text);
    EXPECT_EQ(text, "AB" + kTrailA + Gbk("表") + "Z") << language;
    LowerCaseLocale(language, 0, text);
    EXPECT_EQ(text, "ab" + kTrailA + Gbk("表") + "z") << language;
  }
  char buffer[] = "mixed Case";
  UpperCaseLocale(0, 0, buffer);
  EXPECT_STREQ(buffer, "MIXED CASE");
  LowerCaseLocale(1033, 0, buffer);
  EXPECT_STREQ(buffer, "mixed case");
}

TEST(LocaleRoutinesChars, CompareCharLocale) {
  EXPECT_EQ(CompareCharLocale(1033, 'a', 'b'), -1);
  EXPECT_EQ(CompareCharLocale(1033, 'b', 'a'), 1);
  EXPECT_EQ(CompareCharLocale(1033, '\xE9', 'e'), 0);  // é: non-spacing marks ignored
  EXPECT_EQ(CompareCharLocale(1033, 'a', 'A'), -1);    // case still counts
}

TEST(OSVersionRoutines, ReadsTheKernelRelease) {
  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  const int major = std::atoi(names.release);
  // The major version sits above the lowest four decimal digits, which are not checked here.
  EXPECT_EQ(OSVersionNumber() / 10000, major);
  EXPECT_EQ(OSPlatformId(), 2u);
  EXPECT_FALSE(MapInPlaceUnsafe);
}

#include "platform/text/Gbk.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace platform;

TEST(Gbk, RoundTripsChineseAndAscii) {
  const char* samples[] = {"表1标志", "离休人员 A-Z", "编号=1 归口=0", "", "退出系统吗？"};
  for (const char* s : samples) {
    std::string gbk = Utf8ToGbk(s);
    EXPECT_EQ(GbkToUtf8(gbk), s) << s;
  }
  EXPECT_EQ(Utf8ToGbk("表"), "\xB1\xED");
}

TEST(Gbk, InvalidBytesHaveADefinedResult) {
  // A lone lead byte at the end and an undefined pair both become U+FFFD.
  EXPECT_EQ(GbkToUtf8("a\x81"), "a\xEF\xBF\xBD");
  EXPECT_EQ(GbkToUtf8(std::string("\xFF", 1)), "\xEF\xBF\xBD");
  // A character GBK cannot hold and malformed UTF-8 become "?".
  EXPECT_EQ(Utf8ToGbk("a\xF0\x9F\x98\x80" "b"), "a?b");
  EXPECT_EQ(Utf8ToGbk("a\xE4\x41"), "a?A");
}

TEST(Gbk, CaseFoldNeverTouchesTrailBytes) {
  const std::string shang = "\x81\x41";  // 丄
  const std::string other = "\x81\x61";  // 乤
  EXPECT_EQ(GbkUpperAscii(other), other);
  EXPECT_EQ(GbkLowerAscii(shang), shang);
  EXPECT_FALSE(GbkSameTextIgnoreAsciiCase(shang, other));
  EXPECT_TRUE(GbkSameTextIgnoreAsciiCase("tb.DAT", "TB.dat"));
  EXPECT_EQ(GbkUpperAscii("ab" + other + "cd"), "AB" + other + "CD");
  EXPECT_LT(GbkCompareTextIgnoreAsciiCase("abc", "ABD"), 0);
  // Into a buffer as into a string: a lead byte's follower kept whatever it is, a lead
  // byte at the end alone.
  // Texts past eight bytes are upper-cased eight ASCII bytes at a time: every byte
  // around the letters, and lead bytes that end such a stretch or start right after it.
  const std::string texts[] = {"",
                               "ab" + other + "cd",
                               "\x81" "a\x81",
                               "\xFE" "z\x80q",
                               "@AZ[`az{ abcdefghijklmnopqrstuvwxyz0123456789",
                               "abcdefg\x81" "abcdefghij",
                               "abcdefgh" + other + "ijklmnop" + shang + "qrstuvwx\x81",
                               std::string("\x7F\x01\x00zz\x60\x7B\x40zzzz", 13)};
  for (const std::string& text : texts) {
    std::string written(text.size(), '\0');
    GbkUpperAsciiTo(text, written.data());
    EXPECT_EQ(written, GbkUpperAscii(text)) << text;
  }
}

// The case-blind order is that of the upper-cased copies: bytes compare unsigned, a
// trail byte keeps its case, a lead byte at the end is an ordinary byte, and a text
// that starts the other comes first.
TEST(Gbk, CaseBlindOrderIsThatOfTheUpperCasedTexts) {
  const std::pair<std::string, std::string> pairs[] = {
      {"abc", "ABC"},          {"abc", "abd"},       {"ab", "ABC"},           {"", ""},
      {"", "a"},               {"a\x81", "A\x81"},  {"\x81\x61", "\x81\x41"}, {"z", "\xB1\xED"},
      {"x\x81\x61y", "X\x81\x61Y"}, {"_a", "_A"},      {"[", "a"},              {"\x7F", "\x80"},
      // First bytes 0x20 apart that only letters fold: lead bytes, signs.
      {"\xE1" "a", "\xC1" "a"},   {"{b", "[b"},         {"\xB1\xED", "\xB1\xED"},
  };
  const auto sign = [](int c) { return (c > 0) - (c < 0); };
  for (const auto& [a, b] : pairs) {
    const int expected = sign(GbkUpperAscii(a).compare(GbkUpperAscii(b)));
    EXPECT_EQ(GbkCompareTextIgnoreAsciiCase(a, b), expected) << a << " / " << b;
    EXPECT_EQ(GbkCompareTextIgnoreAsciiCase(b, a), -expected) << b << " / " << a;
    EXPECT_EQ(GbkSameTextIgnoreAsciiCase(a, b), expected == 0) << a << " / " << b;
  }
}

TEST(Gbk, CutKeepsCharactersWhole) {
  struct Case {
    std::string text;
    size_t limit;
    size_t kept;
  };
  const std::string zhong = Gbk("中");
  const std::vector<Case> cases = {
      {std::string(30, 'a'), 30, 30},       {std::string(31, 'a'), 30, 30}, {std::string(29, 'a') + zhong, 30, 29},
      {std::string(28, 'a') + zhong, 30, 30}, {"ab\x81", 3, 3},                {"ab\x81", 2, 2},
      {"", 4, 0},                           {zhong, 1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GbkCutLength(c.text, c.limit), c.kept) << c.text.size() << " " << c.limit;
}

TEST(Gbk, TrimRemovesBlanksAndControls) {
  EXPECT_EQ(TrimText(" \t x y \r\n"), "x y");
  EXPECT_EQ(TrimText("   "), "");
}

TEST(Gbk, PairRulesDifferOnlyAtAStrayLeadByte) {
  struct Case {
    std::string text;
    size_t at;
    bool pair;      // IsGbkPairAt: a lead byte and a trail byte
    bool leadPair;  // IsGbkLeadPairAt: a lead byte and any byte
  };
  const Case cases[] = {
      {"\xB1\xED", 0, true, true},                  // 表
      {"\x81\x5C", 0, true, true},                  // a trail byte that is "\"
      {"a\xB1\xED", 0, false, false},               // ASCII
      {"a\x81" "0b", 1, false, true},               // a lead byte before a digit
      {"\x81\x7F", 0, false, true},                 // 7F is no trail byte
      {std::string("\x81\xFF", 2), 0, false, true},  // nor is FF
      {"ab\x81", 2, false, false},                  // a lead byte at the end
      {"", 0, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsGbkPairAt(c.text, c.at), c.pair) << testing::PrintToString(c.text) << " at " << c.at;
    EXPECT_EQ(IsGbkLeadPairAt(c.text, c.at), c.leadPair) << testing::PrintToString(c.text) << " at " << c.at;
  }
}

#include "stats/PageText.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"

using namespace stats;
using platform::Gbk;

namespace {

std::string Shown(const std::string& gbk) { return platform::GbkToUtf8(gbk); }

TEST(PageTextTest, PadCell) {
  struct Case {
    const char* text;
    int width;
    const char* padded;
  };
  const Case cases[] = {
      {"3.5", 12, "       3.5  "},   // (12 div 2) - 4 blanks behind, the rest in front
      {"12", 5, "   12"},           // below 10: right-aligned only
      {"12345", 4, "*123"},         // too long: a star and the first bytes
      {"", 6, "      "},
      {"", 10, "          "},
      {"123456789", 10, "123456789 "},
      {"1234567890", 10, "*123456789"},  // the blank behind pushes it over
      {"1234567", 10, "  1234567 "},
      {"12", 0, ""},  // a column narrower than 12 pixels holds nothing
      {"", 0, ""},
      {"7", 1, "7"},
      {"78", 1, "*"},
  };
  for (const Case& c : cases) EXPECT_EQ(PadCell(c.text, c.width), c.padded) << c.text << " at " << c.width;
}

TEST(PageTextTest, ChineseNumber) {
  const std::pair<int, const char*> cases[] = {{1, "一"},    {9, "九"},   {10, "十"},     {11, "十一"},
                                               {19, "十九"}, {20, "二十"}, {21, "二十一"}, {99, "九十九"},
                                               {0, ""},      {100, ""},   {-3, ""}};
  for (const auto& [n, numeral] : cases) EXPECT_EQ(Shown(ChineseNumber(n)), numeral) << n;
}

TEST(PageTextTest, LineCounts) {
  const std::pair<const char*, std::pair<int, int>> cases[] = {
      {"", {0, 1}}, {"a", {1, 1}}, {"a\r\n", {1, 2}}, {"a\r\nb", {2, 2}}, {"\r\n\r\n", {2, 3}}};
  for (const auto& [text, counts] : cases) {
    EXPECT_EQ(linejs(text), counts.first) << text;
    EXPECT_EQ(myline(text), counts.second) << text;
  }
}

TEST(PageTextTest, CutAndJoinLines) {
  EXPECT_EQ(mystrcat("abcdef\r\nxy\r\n123456", 3, 2), "cd\r\n\r\n34");
  EXPECT_EQ(mystrcat("abc", 1, 10), "abc");
  // Lines 2 and 3 with their line breaks, then the last line.
  EXPECT_EQ(mystrcat1("r1\r\ns1\r\nr2\r\ns2\r\nr3\r\nend", 2, 3), "r2\r\ns2\r\nr3\r\nend");
  EXPECT_EQ(mystrcat1("r1\r\ns1\r\nr2\r\nend", 2, 5), "r2\r\nend");
  // No line break left after skipping: nothing.
  EXPECT_EQ(mystrcat1("r1\r\nend", 1, 1), "");
  EXPECT_EQ(mystrcat1("r1\r\nend", 4, 1), "");

  EXPECT_EQ(mystrjoin("ab  \r\n  \r\nc", "1\r\n2\r\n3", true), "ab1\r\n 2\r\nc3");
  EXPECT_EQ(mystrjoin("ab  \r\n  ", "1\r\n2", false), "ab  1\r\n  2");
  EXPECT_EQ(mystrjoin("\r\n", "x\r\ny", true), "x\r\ny");
  EXPECT_EQ(mystrjoin("a", "1\r\n2", true), "a1\r\n2");
}

TEST(PageTextTest, LinesClearOfHanzi) {
  // Line n + 1 and n + 2 hold "表" in the same columns: not clear.
  EXPECT_FALSE(LinesClearOfHanzi(Gbk("x\r\n  表\r\n  表"), 1));
  // Shifted by one byte the characters do not meet.
  EXPECT_TRUE(LinesClearOfHanzi(Gbk("x\r\n  表\r\n 表 "), 1));
  // Box-drawing characters lie below "啊" and never count.
  EXPECT_TRUE(LinesClearOfHanzi(Gbk("x\r\n──\r\n──"), 1));
  EXPECT_TRUE(LinesClearOfHanzi(Gbk("表\r\n表"), 0));
  EXPECT_TRUE(LinesClearOfHanzi(Gbk("x\r\n表"), 1));
}

// The all-blocks seam: two blocks of one table, each with its stubs, side by side;
// the second has a row less, so its rows go on empty down to the first's bottom, and
// its notes follow below.
TEST(PageTextTest, AllBlocksSeam) {
  const std::string first = Gbk(
      "━━━┯━━━\r\n"
      "项目  │ 甲   \r\n"
      "───┼───\r\n"
      " 一   │    1 \r\n"
      "───┼───\r\n"
      " 二   │    2 \r\n"
      "━━━┷━━━\r\n");
  const std::string second = Gbk(
      "━━━┯━━━\r\n"
      "项目  │ 甲   \r\n"
      "───┼───\r\n"
      " 三   │    3 \r\n"
      "━━━┷━━━\r\n"
      "注:合计\r\n");
  EXPECT_EQ(Shown(mystrjoin1(first, second)),
            "━━━┯━━━╥━━━┯━━━\r\n"
            "项目  │ 甲   ║项目  │ 甲   \r\n"
            "───┼───╫───┼───\r\n"
            " 一   │    1 ║ 三   │    3 \r\n"
            "───┼───╫━━━┷━━━\r\n"
            " 二   │    2 ║      │      \r\n"
            "━━━┷━━━╨━━━┷━━━\r\n"
            "注:合计\r\n");
}

// A blank line of the left side gives nothing, not even its blanks, and no seam
// where the right side is no rule.
TEST(PageTextTest, AllBlocksSeamOverBlankLines) {
  const std::string left = Gbk("━━┯━━\r\n    \r\n ─ ─  \r\n━━┷━━");
  const std::string right = Gbk("━━┯━━\r\n 甲 │ 1\r\n──┼──\r\n━━┷━━");
  EXPECT_EQ(Shown(mystrjoin1(left, right)),
            "━━┯━━╥━━┯━━\r\n"
            " 甲 │ 1\r\n"
            " ─ ─    ╫──┼──\r\n"
            "━━┷━━╨━━┷━━\r\n");
}

}  // namespace

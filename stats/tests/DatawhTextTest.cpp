/*
 * Pins down the line and width helpers for GBK text, mostly with tables of cases that are
 * converted from UTF-8, run and converted back. Widths and cut positions count GBK bytes, so a cut
 * can fall inside a two-byte character, and many cases fix what remains then. catline1 and
 * catline2 are counterparts: one keeps the left part of each line, the other what lies to the
 * right.
 */
#include "stats/DatawhText.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"

using namespace stats;
using platform::Gbk;

namespace {

std::string Shown(const std::string& gbk) { return platform::GbkToUtf8(gbk); }

struct TextCase {
  const char* name;
  std::string text;  // UTF-8, "\r\n" between lines
  // Counted in bytes after the conversion to GBK, not in characters or UTF-8 bytes.
  size_t n;
  std::string expected;
};

TEST(DatawhTextTest, FirstLine) {
  EXPECT_EQ(firstline("ab\r\ncd\r\nef"), "ab");
  EXPECT_EQ(firstline("abc"), "abc");
  EXPECT_EQ(firstline("\r\nx"), "");
  EXPECT_EQ(firstline("a\nb"), "a\nb");  // a bare LF ends no line
}

// A start of 0 means the last line and ignores the count, while 1 means the whole text. From 2 on,
// the text starts right after a CR, so the LF stays in front. A count of 0 takes everything to the
// end.
TEST(DatawhTextTest, LastLine) {
  struct Case {
    const char* name;
    std::string text;
    int from, count;
    std::string expected;
  };
  const std::string t = "l1\r\nl2\r\nl3\r\nl4";
  const Case cases[] = {
      {"from 0: after the last LF", t, 0, 0, "l4"},
      {"from 0 without LF: the whole text", "abc", 0, 5, "abc"},
      {"from 1: the whole text", t, 1, 0, t},
      {"from 2: after the first CR", t, 2, 0, "\nl2\r\nl3\r\nl4"},
      {"from beyond the lines: empty", t, 5, 0, ""},
      {"count 1: three bytes", t, 2, 1, "\nl2"},
      {"count 2: two bytes after the end of line 1", t, 2, 2, "\nl2\r\nl3"},
      {"count 3", t, 1, 3, "l1\r\nl2\r\nl3"},
      {"count beyond the lines: the rest", t, 3, 9, "\nl3\r\nl4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lastline(c.text, c.from, c.count), c.expected);
  }
}

// The first line is dropped as a title unless it is a rule. With 4 bytes, "│a│b" keeps 3 and half
// a bar; the half becomes a blank, so the width holds.
TEST(DatawhTextTest, CatLine1) {
  const TextCase cases[] = {
      {"first line dropped, others cut", "title\r\nabcdef\r\nxy\r\n12345", 4, "abcd\r\nxy\r\n1234"},
      {"a heavy rule keeps its first line", "━━━━\r\n│a│b", 4, "━━\r\n│a "},
      {"a light rule keeps its first line", "──\r\nab", 2, "─\r\nab"},
      {"one line only: empty", "abc", 2, ""},
      {"a cut inside a character pads one blank", "x\r\na表b", 2, "a "},
      {"width 0", "x\r\nabc\r\nd", 0, "\r\n"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Shown(catline1(Gbk(c.text), c.n)), c.expected);
  }
}

// Six bytes removed from "  项│甲" are two blanks, a character and the bar, leaving 甲. Too short a
// line leaves two blanks, except as the first line of the result, where it leaves nothing.
TEST(DatawhTextTest, CatLine2) {
  const TextCase cases[] = {
      {"first line dropped, the first bytes removed", "t\r\nabcdef\r\n123456", 2, "cdef\r\n3456"},
      {"a rule keeps its first line", "━━━┯━━\r\n  项│甲", 6, "┯━━\r\n甲"},
      {"a short line becomes two blanks", "t\r\nabcd\r\nab\r\nabc", 2, "cd\r\n  \r\nc"},
      {"a short first line becomes an empty line", "t\r\nab\r\nabcd", 2, "\r\ncd"},
      {"a cut inside a character leaves a blank for it", "t\r\na表b", 2, " b"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Shown(catline2(Gbk(c.text), c.n)), c.expected);
  }
}

TEST(DatawhTextTest, LineSc) {
  // Two bytes of text or blanks become one rule character, and bars become junctions at the same
  // offset. The 14 bytes stay 14, so the drawn line fits under its source.
  const std::string line = Gbk("  项目│甲│乙");
  EXPECT_EQ(Shown(line_sc(line, DrawnLineKind::Cross)), "───┼─┼─");
  EXPECT_EQ(Shown(line_sc(line, DrawnLineKind::Bars)), "      │  │  ");
  EXPECT_EQ(Shown(line_sc(line, DrawnLineKind::Bottom)), "━━━┷━┷━");
  EXPECT_EQ(line_sc("", DrawnLineKind::Cross), "");
}

TEST(DatawhTextTest, ReplaceAll) {
  struct Case {
    const char* name;
    std::string text, find, replacement, expected;
  };
  const Case cases[] = {
      {"every occurrence", "a│b│c", "│", "  ", "a  b  c"},
      {"replaced text is not rescanned", "aaa", "a", "aa", "aaaaaa"},
      {"left to right, not overlapping", "aaaa", "aa", "b", "bb"},
      {"empty find changes nothing", "abc", "", "x", "abc"},
      {"nothing found", "abc", "x", "y", "abc"},
      {"replacement may be empty", "a,b,", ",", "", "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Shown(ReplaceAll(Gbk(c.text), Gbk(c.find), Gbk(c.replacement))), c.expected);
  }
  // "│" is A9 A6; the trail byte of B0 A9 and the lead byte of A6 A1 spell it across
  // two characters, which is no bar.
  const std::string straddling = "\xB0\xA9\xA6\xA1";
  EXPECT_EQ(ReplaceAll(straddling, Gbk("│"), "  "), straddling);
}

// Both replace a character split by the limit with one blank: 5 bytes hold two characters and a
// blank. Only FitToWidth also pads short text, so 4 bytes stay 4 with CutToWidth but become 8
// here.
TEST(DatawhTextTest, CutAndFit) {
  EXPECT_EQ(Shown(CutToWidth(Gbk("单位名称"), 5)), "单位 ");
  EXPECT_EQ(Shown(CutToWidth(Gbk("单位"), 8)), "单位");
  EXPECT_EQ(Shown(FitToWidth(Gbk("单位"), 8)), "单位    ");
  EXPECT_EQ(Shown(FitToWidth(Gbk("单位名称"), 7)), "单位名 ");
  EXPECT_EQ(FitToWidth("abc", 0), "");
}

}  // namespace

/*
 * Tests how the text of a check report becomes printed pages: which lines count as headings, what
 * scale follows from the printer width and screen resolution, and where pages break.
 * CheckReportPages returns one list of placed texts per page, with the title first and the page
 * number last. The heading rule reappears there as the font of a line.
 */
#include "stats/CheckReportPages.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"

using namespace stats;
using platform::Gbk;

namespace {

TEST(CheckReportPagesTest, HeadingLinesPrintInHeiTi) {
  struct Case {
    std::string line;
    bool heading;
  };
  // A label alone is plain, but the same label with text after it is a heading.
  const Case cases[] = {
      {Gbk("表1 离退休人员情况"), true},
      {Gbk("《表1》第3行"), false},
      {Gbk("行校核:"), false},
      {Gbk("表间校:"), false},
      {Gbk("校:"), false},  // a part of the label text
      {Gbk("行校核:第1行"), true},
      {"Q starts above P", true},
      {"P is not above P", false},
      {"1 = 2", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsCheckReportHeading(c.line), c.heading) << platform::GbkToUtf8(c.line);
}

TEST(CheckReportPagesTest, ScaleFollowsThePrinterWidth) {
  // An A4 page 4961 pixels wide on a 96 dpi screen.
  EXPECT_FLOAT_EQ(CheckReportScale(4961, 96), 4961 * 0.835f / (96 * 11.69f));
  EXPECT_FLOAT_EQ(CheckReportScale(1123, 96), 1123 * 0.835f / (96 * 11.69f));
}

std::string Lines(int count) {
  std::string report;
  for (int i = 1; i <= count; ++i) report += "line " + std::to_string(i) + "\r\n";
  return report;
}

// With p = 1 a page holds the lines k = 1..55: 100 + 54 * 30 = 1720 is still below
// 1730.
TEST(CheckReportPagesTest, PagesFillUpToTheBottomAndNumberThemselves) {
  struct Case {
    const char* name;
    std::string report;
    float scale;
    size_t pages;
    size_t textsOnLastPage;
  };
  // The text counts include the title and page number, so 55 lines make 57 texts and a lone line
  // makes 3.
  const Case cases[] = {
      {"empty report", "", 1.0f, 0, 0},
      {"one line", Lines(1), 1.0f, 1, 3},
      {"a full page", Lines(55), 1.0f, 1, 57},
      {"one line more", Lines(56), 1.0f, 2, 3},
      {"a last line without a line end prints", "a\r\nb", 1.0f, 1, 4},
      {"empty lines print nothing but take their place", "a\r\n\r\n\r\nb\r\n", 1.0f, 1, 4},
      {"scaled page holds as many", Lines(56), 3.69f, 2, 3},
  };
  for (const Case& c : cases) {
    const auto pages = CheckReportPages(c.report, c.scale);
    ASSERT_EQ(pages.size(), c.pages) << c.name;
    // An empty report has no pages, and back() on an empty vector is undefined.
    if (pages.empty()) continue;
    EXPECT_EQ(pages.back().size(), c.textsOnLastPage) << c.name;
    for (size_t i = 0; i < pages.size(); ++i) {
      EXPECT_EQ(pages[i].front().text, Gbk("校  核  结  果"));
      EXPECT_EQ(pages[i].back().text, Gbk("第") + std::to_string(i + 1) + Gbk("页"));
    }
  }
}

TEST(CheckReportPagesTest, PositionsAreScaledAndTruncated) {
  const auto pages = CheckReportPages(Gbk("表1") + "\r\n\r\n1 = 2\r\n", 1.5f);
  ASSERT_EQ(pages.size(), 1u);
  // Line k stands at (100 + 30k) times the scale. The blank second line keeps its place, so "1 =
  // 2" is k = 3: 150 + 135 = 285.
  const PrintedPage expected = {
      {720, 45, Gbk("黑体"), 16, Gbk("校  核  结  果")},
      {60, 150 + 45, Gbk("黑体"), 10, Gbk("表1")},
      {60, 150 + 3 * 45, Gbk("宋体"), 10, "1 = 2"},
      {870, 2640, Gbk("宋体"), 10, Gbk("第1页")},
  };
  EXPECT_EQ(pages[0], expected);
}

}  // namespace

// The pages of the unit roster: title padding, the box rows and their texts, columns
// past the right margin, and where a page ends.
#include "stats/UnitRoster.h"

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"

using namespace stats;
using platform::Gbk;

namespace {

TEST(UnitRoster, TheTitleIsCentredInFiftyBytes) {
  const struct {
    std::string title, padded;
  } kCases[] = {
      {Gbk("统 计 人 员 花 名 册"), std::string(15, ' ') + Gbk("统 计 人 员 花 名 册") + std::string(15, ' ')},
      {"", std::string(50, ' ')},
      {"abc", std::string(24, ' ') + "abc" + std::string(24, ' ')},  // 51 bytes: blanks go in pairs
      {std::string(60, 'x'), std::string(60, 'x')},
  };
  for (const auto& c : kCases) EXPECT_EQ(PaddedRosterTitle(c.title), c.padded) << c.title;
}

RosterItem Box(int x, int y, int width, int height) {
  RosterItem item;
  item.kind = RosterItem::Kind::Box;
  item.x = x;
  item.y = y;
  item.width = width;
  item.height = height;
  return item;
}

RosterItem Text(int x, int y, const char* font, int size, bool bold, const std::string& text) {
  RosterItem item;
  item.x = x;
  item.y = y;
  item.fontName = Gbk(font);
  item.pointSize = size;
  item.bold = bold;
  item.text = text;
  return item;
}

// 254 dpi makes a centimetre 100 pixels; the grid's widths count twice on a 127-dpi
// screen; a body text 50 pixels high makes rows of 86 with the text 31 below the top.
const RosterMetrics kMetrics{254, 254, 127, 1000, 1000, 50};
const std::vector<RosterColumn> kColumns = {
    {Gbk("编号"), 47}, {Gbk("单位"), 261}, {Gbk("填报人"), 84}, {Gbk("电话号码"), 179}};

TEST(UnitRoster, RowsAreBoxesWithTheirTextsAndColumnsPastTheMarginAreLeftOut) {
  const std::vector<std::vector<std::string>> records = {{"1", "A", "r", "t"}};
  const std::vector<RosterPage> pages = RosterPages("T", kMetrics, kColumns, records);
  ASSERT_EQ(pages.size(), 1u);
  const RosterPage expected = {
      Text(200, 402, "黑体", 16, false, PaddedRosterTitle("T")),
      Text(450, 900, "宋体", 13, false, Gbk("第1页")),
      // 编号 from 200 to 294 and 单位 to 816 fit within 900; 填报人 would end at 984.
      Box(200, 300, 94, 86),
      Text(208, 331, "宋体", 13, true, Gbk("编号")),
      Box(294, 300, 522, 86),
      Text(302, 331, "宋体", 13, true, Gbk("单位")),
      Box(200, 386, 94, 86),
      Text(208, 417, "宋体", 13, false, "1"),
      Box(294, 386, 522, 86),
      Text(302, 417, "宋体", 13, false, "A"),
  };
  EXPECT_EQ(pages[0], expected);
}

TEST(UnitRoster, ARowThatWouldPassTheBottomMarginStartsANewPage) {
  std::vector<std::vector<std::string>> records;
  for (int i = 1; i <= 7; ++i) records.push_back({std::to_string(i), "U"});
  const std::vector<RosterPage> pages = RosterPages("T", kMetrics, kColumns, records);
  // Rows from 300 on, 86 high, above 900: the titles and five units on a page.
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].size(), 2u + 6 * 4);
  ASSERT_EQ(pages[1].size(), 2u + 3 * 4);
  EXPECT_EQ(pages[1][0], Text(200, 403, "黑体", 16, false, PaddedRosterTitle("T")));
  EXPECT_EQ(pages[1][1].text, Gbk("第2页"));
  EXPECT_EQ(pages[1][3], Text(208, 331, "宋体", 13, true, Gbk("编号")));
  EXPECT_EQ(pages[1][7], Text(208, 417, "宋体", 13, false, "6"));

  EXPECT_TRUE(RosterPages("T", kMetrics, kColumns, {}).empty());
}

}  // namespace

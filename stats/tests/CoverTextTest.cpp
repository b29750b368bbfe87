// The cover's texts: the year line, the submission date split and joined, the
// issuing bodies' placement and the unit line.
#include "stats/CoverText.h"

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "platform/text/GbkFind.h"

using namespace stats;
using platform::Gbk;

namespace {

TEST(CoverText, YearLine) {
  const struct {
    const char* periodTo;
    std::optional<const char*> line;
  } kCases[] = {
      {"2015年12月31日", "二 ○ 一 五 年"}, {"2021.12.31", "2021 年"}, {"2000.1", "二 ○ ○ ○ 年"},
      {"1999年", "1999 年"},               {"", "2026 年"},          {"二〇一五年", std::nullopt},
      {"12月31日", "2026 年"},
  };
  for (const auto& c : kCases) {
    // 2026 is the year to fall back on: an empty text and 12月31日 name no year and get it. 二〇一五年
    // has the year mark but no digits before it, which gives no line at all instead of the
    // fallback.
    const std::optional<std::string> line = CoverYearLine(Gbk(c.periodTo), 2026);
    // A mismatch ends the test here, so *c.line below is read only when the case holds a text.
    ASSERT_EQ(line.has_value(), c.line.has_value()) << c.periodTo;
    if (line) {
      EXPECT_EQ(*line, Gbk(*c.line)) << c.periodTo;
    }
  }
}

TEST(CoverText, SubmitDateSplitAndJoined) {
  EXPECT_EQ(SplitSubmitDate(Gbk("2015年9月1日")), (SubmitDateParts{"2015", "9", "1"}));
  EXPECT_EQ(SplitSubmitDate(Gbk("2015年9月")), (SubmitDateParts{"2015", "9", ""}));
  // Without 年 nothing is split off, not even the month and day that are there.
  EXPECT_EQ(SplitSubmitDate(Gbk("9月1日")), (SubmitDateParts{}));
  // An empty month or day leaves two blanks and an empty year four, which keeps room to fill the
  // date in by hand.
  EXPECT_EQ(JoinSubmitDate({"2015", "", ""}), Gbk("2015年  月  日"));
  EXPECT_EQ(JoinSubmitDate({}), Gbk("    年  月  日"));
  EXPECT_EQ(JoinSubmitDate({"2015", "9", "1"}), Gbk("2015年9月1日"));
}

TEST(CoverText, IssuingBodies) {
  const CoverBodies both = PlaceCoverBodies("A", "B", 615);
  EXPECT_TRUE(both.showMark && both.show1 && both.show2);
  EXPECT_EQ(both.markLeft, 351);
  // A second body of 翻印 does not count as a partner: the mark goes, and the first body gets 制 as
  // if it stood alone.
  const CoverBodies translated = PlaceCoverBodies("A", Gbk("翻印"), 615);
  EXPECT_FALSE(translated.showMark);
  EXPECT_EQ(translated.body1, Gbk("A 制"));
  const CoverBodies first = PlaceCoverBodies("A", "", 615);
  // A body without a partner takes the top passed in, 615, whichever of the two it is.
  EXPECT_EQ(first.top1, 615);
  EXPECT_FALSE(first.show2);
  EXPECT_EQ(first.body1, Gbk("A 制"));
  const CoverBodies second = PlaceCoverBodies("", "B", 615);
  EXPECT_EQ(second.top2, 615);
  EXPECT_FALSE(second.show1);
  EXPECT_EQ(second.body2, Gbk("B 制"));
}

TEST(CoverText, UnitLine) {
  EXPECT_EQ(CoverUnitLine(Gbk("统计汇总"), ""), "");
  // The summary unit is printed as the report unit with its own name in brackets, and as nothing
  // when there is no report unit; other units ignore the report unit.
  EXPECT_EQ(CoverUnitLine(Gbk("统计汇总"), Gbk("省局")), Gbk("省局(统计汇总)"));
  EXPECT_EQ(CoverUnitLine(Gbk("一处"), Gbk("省局")), Gbk("一处"));
}

}  // namespace

namespace {

// 翻 is B7 AD: the trail byte of B0 B7 and the lead byte of AD A1 do not make one.
TEST(GbkFind, MatchesStartAtCharacters) {
  const std::string straddling = "\xB0\xB7\xAD\xA1";
  // A plain byte search does hit at byte 1, in the middle of a character.
  EXPECT_EQ(straddling.find(Gbk("翻")), 1u);
  EXPECT_FALSE(platform::GbkContains(straddling, Gbk("翻")));
  EXPECT_TRUE(PlaceCoverBodies("A", straddling, 615).showMark);
  // Offsets count bytes: a is 0, 翻 is 1-2, b is 3, so a search from 2 finds the next 翻 at 4.
  EXPECT_EQ(platform::GbkFind(Gbk("a翻b翻"), Gbk("翻"), 2), 4u);
  EXPECT_EQ(SplitSubmitDate("\xB0\xC4\xEA\xA1" + Gbk("年")).year, "\xB0\xC4\xEA\xA1");  // 年 is C4 EA
}

}  // namespace

// The cover's units: the items listed with their flags reset, a keyword search, the
// chosen units marked and filtered, and the texts of their pages.
#include "stats/CoverUnits.h"

#include <gtest/gtest.h>

#include "platform/dataset/TField.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/text/Gbk.h"
#include "platform/text/GbkFind.h"
#include "stats/TmainData.h"
#include "stats/tests/CoverFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

class CoverUnitsTest : public fixtures::CoverFixture {};

TEST_F(CoverUnitsTest, ChosenUnitsAreMarkedAndFiltered) {
  MakeCoverSet();
  TmainData& main = Main();
  // The fixture stores every flag as true; the listing clears them, so the choice below starts
  // with no unit marked.
  const std::vector<std::string> items = CoverUnitItems(main);
  EXPECT_EQ(items, (std::vector<std::string>{Gbk("0.统计汇总"), Gbk("1.一处"), Gbk("2.二处"), Gbk("3.三科")}));
  EXPECT_EQ(platform::ItemsContaining(items, Gbk("处")), (std::vector<std::string>{Gbk("1.一处"), Gbk("2.二处")}));
  EXPECT_EQ(platform::ItemsContaining(items, ""), items);
  // An empty choice is refused and leaves the table unfiltered.
  EXPECT_FALSE(ChooseCoverUnits(main, {}));
  EXPECT_FALSE(main.data.Filtered());
  ASSERT_TRUE(ChooseCoverUnits(main, {Gbk("0.统计汇总"), Gbk("2.二处")}));
  std::vector<int> chosen;
  // The walk passes only the rows the filter lets through, here 0 and 2.
  for (main.data.First(); !main.data.Eof(); main.data.Next())
    chosen.push_back(main.data.FieldByName(Gbk("编号"))->AsInteger());
  EXPECT_EQ(chosen, (std::vector<int>{0, 2}));
  // A new listing resets every flag.
  CoverUnitItems(main);
  // The filter is set again by hand to show the flags themselves: with all of them reset no row
  // passes.
  main.data.SetFilterText(Gbk("选择标志"));
  main.data.SetFiltered(true);
  main.data.First();
  EXPECT_TRUE(main.data.IsEmpty());
}

TEST_F(CoverUnitsTest, PagesCarryTheSetsAndTheUnitsTexts) {
  MakeCoverSet();
  TmainData& main = Main();
  main.settings().periodTo = Gbk("2015年12月31日");
  main.settings().phone = "555";
  CoverUnitItems(main);
  // Two units are chosen, so two pages follow, in the order of the unit numbers.
  ChooseCoverUnits(main, {Gbk("0.统计汇总"), Gbk("1.一处")});
  std::string error;
  const std::vector<CoverPage> pages = CoverPages(main, 2026, error);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].year, Gbk("二 ○ 一 五 年"));
  EXPECT_EQ(pages[0].title1, Gbk("离退休干部统计"));
  // The catalogue holds the bare 全省; the brackets are added for the page.
  EXPECT_EQ(pages[0].scope, Gbk("(全省)"));
  EXPECT_EQ(pages[0].secrecy, Gbk("秘密"));
  EXPECT_EQ(pages[0].unit, "");  // the summary row without a report unit
  // The summary row has no phone of its own, so the number from the settings is used. Unit 1 below
  // has 123 and keeps it.
  EXPECT_EQ(pages[0].phone, "555");
  EXPECT_EQ(pages[1].unit, Gbk("一处"));
  EXPECT_EQ(pages[1].phone, "123");

  // CoverYearLine has no line for this period text. That stops the whole call: no page is
  // returned, not even for units whose other texts are complete, and error holds the reason.
  main.settings().periodTo = Gbk("二〇一五年");
  EXPECT_TRUE(CoverPages(main, 2026, error).empty());
  EXPECT_FALSE(error.empty());
}

}  // namespace

// Choosing units and sub-tables on a set's real tables: the lists the show builds,
// the select-all buttons, the searches, the caption of a unit, and the confirm that
// marks and filters the chosen rows.
#include "stats/SelectionLists.h"

#include <optional>

#include <gtest/gtest.h>

#include "stats/tests/SetDataFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

class SelectionListsTest : public fixtures::SetDataFixture {
 protected:
  // Each test starts from a set with stale flags and a live filter, so the Show at the end has to
  // clean up both before the lists are right.
  void SetUp() override {
    SetDataFixture::SetUp();
    MakeSet({{1, Gbk("基本情况"), 2, 2, 0}, {2, Gbk("经费"), 1, 1, 0}, {5, Gbk("活动"), 1, 1, 0}},
            {{1, Gbk("一处"), Gbk("张三"), "123"},
             {3, Gbk("三处"), "", ""},
             {5, Gbk("五科"), "", ""},
             {6, Gbk("六科"), "", ""},
             {8, Gbk("八处"), "", ""},
             {15, Gbk("十五处"), "", ""}});
    // Flags left from an earlier choice.
    for (korvel::TKORVELTable* table : {&data(), &zb()})
      for (table->First(); !table->Eof(); table->Next()) {
        table->Edit();
        table->FieldByName(Gbk("选择标志"))->SetAsBoolean(true);
        table->Post();
      }
    // The filter is the boolean field itself: a row passes while its flag is true and would drop
    // out of the walk as soon as the flag is cleared.
    data().SetFilterText(Gbk("选择标志"));
    data().SetFiltered(true);
    lists.emplace(Main());
    lists->Show(Gbk("录改"));
  }

  static std::vector<std::string> Texts(const std::vector<CheckItem>& items, bool onlyTicked = false) {
    std::vector<std::string> texts;
    for (const CheckItem& item : items)
      if (item.checked || !onlyTicked) texts.push_back(item.text);
    return texts;
  }
  // The 编号 of the rows the table walks.
  static std::vector<int> Walked(korvel::TKORVELTable& table) {
    // The walk heeds the table's filter, which is how the tests see what Confirm lets through. It
    // leaves the table at its end.
    std::vector<int> numbers;
    for (table.First(); !table.Eof(); table.Next()) numbers.push_back(table.FieldByName(Gbk("编号"))->AsInteger());
    return numbers;
  }
  // Positions are places in the list, not unit numbers: position 6 of the units is unit 15.
  static void Tick(std::vector<CheckItem>& items, const std::vector<size_t>& positions) {
    for (size_t i : positions) items[i].checked = true;
  }

  std::optional<SelectionLists> lists;
};

TEST_F(SelectionListsTest, ShowListsEveryUnitAndSubTableUnticked) {
  // Seven items for six units made, since the set also holds the summary unit 0.
  EXPECT_EQ(Texts(lists->units), (std::vector<std::string>{Gbk("0.统计汇总"), Gbk("1.一处"), Gbk("3.三处"),
                                                           Gbk("5.五科"), Gbk("6.六科"), Gbk("8.八处"),
                                                           Gbk("15.十五处")}));
  EXPECT_EQ(Texts(lists->subTables), (std::vector<std::string>{Gbk("1.基本情况"), Gbk("2.经费"), Gbk("5.活动")}));
  EXPECT_TRUE(Texts(lists->units, true).empty());
  EXPECT_FALSE(data().Filtered());
  for (data().First(); !data().Eof(); data().Next()) EXPECT_FALSE(data().FieldByName(Gbk("选择标志"))->AsBoolean());
  EXPECT_EQ(lists->unitAllCaption, Gbk("&A.单位全选"));
  // 10 is the length in GBK bytes of the longest item, two for "0." and eight for the four
  // characters; "15.十五处" has only 9.
  EXPECT_EQ(SelectionLists::ScrollExtent(lists->units), 7 * 10 + 21);  // "0.统计汇总"
}

TEST_F(SelectionListsTest, ConfirmWithNothingTickedChangesNothing) {
  // Confirm needs a tick in both lists; with one of them empty it returns false and sets no filter
  // on either table.
  EXPECT_FALSE(lists->Confirm());
  Tick(lists->units, {1});
  EXPECT_FALSE(lists->Confirm());  // no sub-table
  lists->units[1].checked = false;
  Tick(lists->subTables, {0});
  EXPECT_FALSE(lists->Confirm());  // no unit
  EXPECT_FALSE(data().Filtered());
  EXPECT_FALSE(zb().Filtered());
  EXPECT_EQ(Walked(data()).size(), 7u);
}

// When every sub-table is ticked zb stays unfiltered, while data is filtered in both cases.
TEST_F(SelectionListsTest, ConfirmFiltersTheChosenRows) {
  const struct {
    const char* name;
    std::vector<size_t> units, subTables;
    std::vector<int> walkedUnits, walkedSubTables;
    bool zbFiltered;
  } kCases[] = {
      {"a partial sub-table choice", {0, 3, 6}, {0, 2}, {0, 5, 15}, {1, 5}, true},
      {"every sub-table", {2}, {0, 1, 2}, {3}, {1, 2, 5}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Showing again unticks the items of the previous case and gives the full lists back, which
    // the positions rely on.
    lists->Show(Gbk("录改"));
    Tick(lists->units, c.units);
    Tick(lists->subTables, c.subTables);
    ASSERT_TRUE(lists->Confirm());
    EXPECT_TRUE(data().Filtered());
    EXPECT_EQ(zb().Filtered(), c.zbFiltered);
    // This has to come before Walked, which moves the table off the record Confirm left it on.
    EXPECT_EQ(data().FieldByName(Gbk("编号"))->AsInteger(), c.walkedUnits.front());  // on the first record
    EXPECT_EQ(Walked(data()), c.walkedUnits);
    EXPECT_EQ(Walked(zb()), c.walkedSubTables);
  }
}

TEST_F(SelectionListsTest, SelectAllTogglesTheListAndItsButton) {
  lists->ToggleAllUnits();
  EXPECT_EQ(Texts(lists->units, true).size(), 7u);
  // The caption names what the next press will do, so it changes to 撤选 once everything is ticked.
  EXPECT_EQ(lists->unitAllCaption, Gbk("&A.单位撤选"));
  lists->ToggleAllUnits();
  EXPECT_TRUE(Texts(lists->units, true).empty());
  EXPECT_EQ(lists->unitAllCaption, Gbk("&A.单位全选"));
  lists->ToggleAllSubTables();
  EXPECT_EQ(Texts(lists->subTables, true).size(), 3u);
  EXPECT_EQ(lists->subTableAllCaption, Gbk("&R.子表撤选"));
  // The button of the sub-tables leaves the units alone.
  EXPECT_TRUE(Texts(lists->units, true).empty());
}

// Input that begins with a digit is read as numbers and ranges, anything else as a keyword sought
// in the item texts. Numbers without a unit are skipped: 5-8 finds 5, 6 and 8. "5." begins with a
// digit but is no number, so it finds nothing, while "." occurs in every item.
TEST_F(SelectionListsTest, SearchListsTheFoundUnitsTicked) {
  const struct {
    std::string input;
    std::vector<std::string> found;
  } kCases[] = {
      {"1,3,5-8", {"1.一处", "3.三处", "5.五科", "6.六科", "8.八处"}},
      {"5-5", {"5.五科"}},
      {"1-999999999", {"1.一处", "3.三处", "5.五科", "6.六科", "8.八处", "15.十五处"}},
      {" 15 ", {"15.十五处"}},
      {"-3", {}},  // a keyword: no item holds "-3"
      {"处", {"1.一处", "3.三处", "8.八处", "15.十五处"}},
      {"淮", {}},  // the bytes of 一处 across its two characters
      {"5", {"5.五科"}},  // a digit first: by numbers, not inside 15
      {"5.", {}},
      {".", {"0.统计汇总", "1.一处", "3.三处", "5.五科", "6.六科", "8.八处", "15.十五处"}},
      {"", {"0.统计汇总", "1.一处", "3.三处", "5.五科", "6.六科", "8.八处", "15.十五处"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    // Reset so that the check below shows the search itself changes the caption, even when it
    // finds nothing.
    lists->unitAllCaption = Gbk("&A.单位全选");
    // Each search covers all units of the set, not the list the previous one left: after "5-5" the
    // next case finds six.
    lists->Search(Gbk(c.input));
    std::vector<std::string> expected;
    for (const std::string& item : c.found) expected.push_back(Gbk(item));
    EXPECT_EQ(Texts(lists->units), expected);
    EXPECT_EQ(Texts(lists->units, true), expected);
    EXPECT_EQ(lists->unitAllCaption, Gbk("&A.单位撤选"));
  }
}

// The title given to Show comes first, then three blanks, name, reporter and telephone with a
// blank between them. Empty fields keep their blanks, hence the two after 三处. A number that is
// unknown, missing, negative or too large for an int leaves the bare title.
TEST_F(SelectionListsTest, AUnitsCaptionNamesItsReporter) {
  const struct {
    std::string item, caption;
  } kCases[] = {
      {"1.一处", "录改   一处 张三 123"},
      {"3.三处", "录改   三处  "},
      {"4.无", "录改"},
      {"x.一处", "录改"},
      {"-1.一处", "录改"},
      {"99999999999.一处", "录改"},
  };
  for (const auto& c : kCases) EXPECT_EQ(lists->UnitCaption(Gbk(c.item)), Gbk(c.caption)) << c.item;
}

}  // namespace

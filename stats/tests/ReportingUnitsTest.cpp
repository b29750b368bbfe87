// The reporting units of a set: what deleting one or all of them leaves, units taken
// over from the common units, and the summary unit of a set left without units.
#include "stats/ReportingUnits.h"

#include <gtest/gtest.h>

#include "stats/DataTableLayout.h"
#include "stats/tests/UnitsFixture.h"

using namespace stats;
using fixtures::UnitEntry;
using platform::Gbk;
using platform::MessageAnswer;

namespace {

// MakeUnits must run before a test uses the set, because SetUp only builds work on Main().
class ReportingUnitsTest : public fixtures::UnitsFixture {
 protected:
  // The one sub-table is 2 × 2. The summary unit with number 0 need not be listed in units: the
  // tests find it in the set all the same.
  void MakeUnits(const std::vector<fixtures::UnitRow>& units) {
    MakeSet({{1, Gbk("表一"), 2, 2, 0}}, units);
    work->Show();
  }
  std::vector<int> Numbers() {
    std::vector<int> numbers;
    for (const UnitEntry& unit : UnitRows()) numbers.push_back(unit.number);
    return numbers;
  }
  void SetUp() override {
    UnitsFixture::SetUp();
    // Main() is passed on only after the base fixture has set up; TearDown goes the other way
    // round and releases work first.
    work = std::make_unique<ReportingUnits>(Main());
  }
  void TearDown() override {
    work.reset();
    UnitsFixture::TearDown();
  }
  std::unique_ptr<ReportingUnits> work;
};

// The tests compare these texts whole, so each blank and line break counts.
const std::string kDeleteQuestion = Gbk("\r\n 删除单位名将引起本套表中该单位数据的丢失   \r\n\r\n           是否继续进行!?");
const std::string kClearQuestion =
    Gbk("\r\n 删除全部单位名将引起本套表所有数据的丢失  \r\n\r\n            是否继续进行!?\r\n\r\n");

// The cases run one after another on the same set, so the Cancel case for unit 3 has to stand
// before the Ok case, which removes it.
TEST_F(ReportingUnitsTest, DeletingAUnitAsksAndNeverTakesTheSummaryUnit) {
  MakeUnits({{3, "C"}, {5, SummaryUnitName()}});
  const struct {
    int number;
    std::optional<MessageAnswer> answer;  // nothing: no question is asked
    bool deleted;
  } kCases[] = {
      {0, std::nullopt, false},
      {5, std::nullopt, false},  // a unit named "统计汇总" whatever its number
      {3, MessageAnswer::Cancel, false},
      {3, MessageAnswer::Ok, true},
  };
  for (const auto& c : kCases) {
    // Messages of the previous case would otherwise be counted in the size check below.
    dialogs.Clear();
    GoTo(data(), c.number);
    if (c.answer) dialogs.Answer(*c.answer);
    EXPECT_EQ(work->DeleteCurrent(), c.deleted) << c.number;
    ASSERT_EQ(dialogs.Messages().size(), c.answer ? 1u : 0u) << c.number;
    if (c.answer) {
      const platform::MessageRequest asked = dialogs.Messages()[0];
      EXPECT_EQ(asked.text, kDeleteQuestion);
      EXPECT_EQ(asked.caption, Gbk("系统提示"));
      EXPECT_EQ(asked.buttons, platform::MessageButtons::OkCancel);
      EXPECT_EQ(asked.icon, platform::MessageIcon::Warning);
    }
  }
  // Unit 5 stays because of its name, unit 0 because of its number; only the confirmed deletion of
  // 3 took effect.
  EXPECT_EQ(Numbers(), (std::vector<int>{0, 5}));
}

TEST_F(ReportingUnitsTest, ClearingStopsAtTheLastSummaryUnitCountedFromTheEnd) {
  MakeUnits({{1, "A"}, {2, "B"}, {3, SummaryUnitName()}, {4, "D"}, {5, "E"}});
  dialogs.Answer(MessageAnswer::Cancel);
  EXPECT_FALSE(work->ClearAll());
  EXPECT_EQ(Numbers(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  dialogs.Answer(MessageAnswer::Ok);
  EXPECT_TRUE(work->ClearAll());
  // From the end, 5 and 4 go, then 3 bears the summary name and stops the run. Units 1 and 2
  // therefore stay as well, although they are ordinary units.
  EXPECT_EQ(Numbers(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(dialogs.Messages().back().text, kClearQuestion);

  // With no second summary unit in the way, the run goes down to unit 0.
  MakeUnits({{1, "A"}, {2, "B"}});
  dialogs.Answer(MessageAnswer::Ok);
  work->ClearAll();
  EXPECT_EQ(Numbers(), (std::vector<int>{0}));
}

// Unit 2 is in the set and gets the new name, reporter and telephone; unit 1 is not and is added.
TEST_F(ReportingUnitsTest, TakingOverRenamesKnownUnitsKeepingTheirFiguresAndAddsTheOthers) {
  MakeUnits({{2, "old", "r", "t"}});
  GoTo(data(), 2);
  data().Edit();
  data().FieldByName(TableTextFieldName(1))->SetAsString("1;2;");
  data().Post();
  AddCommonUnit({1, Gbk("甲单位"), Gbk("张三"), "111"});
  AddCommonUnit({2, Gbk("乙单位"), Gbk("李四"), "222"});
  AddCommonUnit({7, "G", "", ""});
  EXPECT_EQ(work->CommonUnitItems(), (std::vector<std::string>{"1." + Gbk("甲单位"), "2." + Gbk("乙单位"), "7.G"}));

  // "7." has a number but no name and "x" has no number. Both are passed over without a message or
  // a new row, even though common unit 7 exists.
  work->TakeOver({"1." + Gbk("甲单位"), "2." + Gbk("乙单位"), "7.", "x"});
  EXPECT_EQ(UnitRows(), (std::vector<UnitEntry>{{0, SummaryUnitName()},
                                                {1, Gbk("甲单位"), Gbk("张三"), "111"},
                                                {2, Gbk("乙单位"), Gbk("李四"), "222"}}));
  GoTo(data(), 2);
  // The cells stored before the renaming are still there, so the record was changed in place and
  // not deleted and added again.
  EXPECT_EQ(data().FieldByName(TableTextFieldName(1))->AsString(), "1;2;");
}

// 0 is the number of a set's own summary unit.
TEST_F(ReportingUnitsTest, CommonUnitsNumberedBelowOneAreNotOffered) {
  MakeUnits({});
  AddCommonUnit({0, "zero"});
  EXPECT_TRUE(work->CommonUnitItems().empty());
}

TEST_F(ReportingUnitsTest, ClosingASetWithoutUnitsAddsTheSummaryUnit) {
  MakeUnits({{4, "D"}});
  GoTo(data(), 0);
  data().Delete();
  work->Close();
  // One unit is left, so Close does not bring back the deleted summary unit. Only the second
  // Close, on an empty set, adds it.
  EXPECT_EQ(Numbers(), (std::vector<int>{4}));
  GoTo(data(), 4);
  data().Delete();
  work->Close();
  EXPECT_EQ(UnitRows(), (std::vector<UnitEntry>{{0, SummaryUnitName()}}));
}

TEST_F(ReportingUnitsTest, TheListShowsEveryUnitEvenAfterASelectionFilteredIt) {
  MakeUnits({{1, "A"}, {2, "B"}});
  // This filter lets through unit 2 alone; the second Show has to lift it for 0 and 1 to appear
  // again.
  data().SetFilterText(Gbk("编号=2"));
  data().SetFiltered(true);
  work->Show();
  EXPECT_EQ(Numbers(), (std::vector<int>{0, 1, 2}));
  // The test adds no common unit, so the name AA can only come from the item's text after the
  // point.
  work->TakeOver({"1.AA"});
  EXPECT_EQ(UnitRows()[1].name, "AA");
}

}  // namespace

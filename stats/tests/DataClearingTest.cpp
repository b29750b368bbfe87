// Clearing: a 表N keeps its remark from the first FF FE byte for byte; chosen
// sub-tables of chosen units get status 9 and the rest stays; whole sets get status 0
// with their summary unit, and the current set is current again afterwards; fields
// the data table lacks are left out.
#include "stats/DataClearing.h"

#include <gtest/gtest.h>

#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"
#include "stats/ZbTable.h"
#include "stats/tests/ClearingFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

TEST(ClearedTableTextTest, KeepsThePartFromTheFirstMarker) {
  const std::pair<std::string, std::string> cases[] = {
      {"5,,12;,,;", ""},
      {"", ""},
      {"\xFF", ""},
      {"\xFE\xFF", ""},
      {"\xFF\xFE", "\xFF\xFE"},
      {"1,2;\xFF\xFEmy remark, 3;4", "\xFF\xFEmy remark, 3;4"},
      {"\xFE\xFF\xFE\xFF\xFE", "\xFF\xFE\xFF\xFE"},
  };
  for (const auto& [text, kept] : cases) EXPECT_EQ(ClearedTableText(text), kept) << text;
}

class DataClearingTest : public fixtures::ClearingFixture {
 protected:
  struct SubTableState {
    std::string text, appendix;
    int status = 0;
  };
  SubTableState State(int unit, int number) {
    GoTo(data(), unit);
    SubTableState state{data().FieldByName(TableTextFieldName(number))->AsString(), "",
                        static_cast<int>(data().FieldByName(StatusFieldName(number))->AsInteger())};
    if (number == 1) state.appendix = data().FieldByName(AppendixFieldName(1))->AsString();
    return state;
  }
  // Every sub-table of every unit of the open set.
  std::map<std::pair<int, int>, SubTableState> States() {
    std::map<std::pair<int, int>, SubTableState> states;
    for (int unit : {0, 1, 2, 3})
      for (int number : {1, 2, 3}) states[{unit, number}] = State(unit, number);
    return states;
  }
  // Ticks the units and sub-tables and filters both tables on them, as the selection
  // form leaves them.
  void Choose(const std::vector<int>& units, const std::vector<int>& subTables) {
    for (korvel::TKORVELTable* table : {&data(), &zb()}) {
      const std::vector<int>& chosen = table == &data() ? units : subTables;
      for (table->First(); !table->Eof(); table->Next()) {
        table->Edit();
        const int number = table->FieldByName(Gbk("编号"))->AsInteger();
        table->FieldByName(Gbk("选择标志"))->SetAsBoolean(std::count(chosen.begin(), chosen.end(), number) > 0);
        table->Post();
      }
      table->SetFilterText(Gbk("选择标志"));
      table->SetFiltered(true);
      table->First();
    }
  }
};

TEST_F(DataClearingTest, ChosenSubTablesOfChosenUnitsKeepTheirRemarksAndGetStatus9) {
  // Sub-table 4 is defined but the data table was not rebuilt: its fields are missing.
  zb().Append();
  zb().FieldByName(Gbk("编号"))->SetAsInteger(4);
  zb().FieldByName(Gbk("附表栏数"))->SetAsInteger(1);
  zb().Post();
  Choose({1, 3}, {1, 3, 4});
  DataClearing clearing(Main());
  std::vector<std::string> shown;
  clearing.onProgress = [&](const std::string& unit) { shown.push_back(unit); };
  clearing.ClearChosenSubTables();
  EXPECT_EQ(shown, (std::vector<std::string>{Gbk("一处"), Gbk("三科")}));

  data().SetFiltered(false);
  for (const auto& [key, now] : States()) {
    const auto [unit, number] = key;
    SCOPED_TRACE(std::to_string(unit) + "/" + std::to_string(number));
    const std::string& was = written.at(key);
    const bool chosen = (unit == 1 || unit == 3) && number != 2;
    EXPECT_EQ(now.text, chosen ? ClearedTableText(was) : was);
    EXPECT_EQ(now.status, chosen ? 9 : 3);
    if (number == 1) {
      EXPECT_EQ(now.appendix, chosen ? "" : "5,6,");
    }
  }
}

TEST_F(DataClearingTest, WholeSetsAreClearedAndTheCurrentSetStaysCurrent) {
  EXPECT_EQ(ReportSetItems(Main()), (std::vector<std::string>{Gbk("1.统计年报"), Gbk("2.统计季报"), Gbk("4.人员名册")}));
  DataClearing clearing(Main());
  std::vector<std::string> shown;
  clearing.onProgress = [&](const std::string& set) { shown.push_back(set); };
  // Set 4 has no folder: nothing is cleared there.
  const std::vector<std::string> sets = {Gbk("2.统计季报"), Gbk("4.人员名册"), Gbk("1.统计年报")};
  clearing.ClearReportSets(sets);
  EXPECT_EQ(shown, sets);
  EXPECT_EQ(Main().setNo(), "1");
  EXPECT_EQ(Main().setCaption(), kCaption());
  EXPECT_EQ(Main().SetStatusText(), Gbk(" 当前套表:") + kCaption());
  ASSERT_TRUE(data().Active());

  for (const std::string set : {"1", "2"}) {
    SCOPED_TRACE(set);
    Main().settings().setNo = set;
    Main().syswrite("(" + set + ")");
    for (const auto& [key, cleared] : States()) {
      EXPECT_EQ(cleared.text, ClearedTableText(written.at(key)));  // the summary unit 0 too
      EXPECT_EQ(cleared.status, 0);
      if (key.second == 1) {
        EXPECT_EQ(cleared.appendix, "");
      }
    }
  }
}

}  // namespace

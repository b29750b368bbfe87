/*
 * Compares two small person registers with the statistics tables of sets 6 and 31, and looks at
 * the result code, the report lines and the state in which the datasets are left. The fixture
 * registers one person of each kind and creates empty data tables; a test then adds units whose
 * table texts agree or differ. The result is 0 when all counts match, 1 when at least one line is
 * marked as different, and -1 when no set agrees and the choice is cancelled. The parser for the
 * table texts is tested on its own first.
 */
#include "tools/cover_register/StatisticsCheck.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "engine/sql/KORVELTb.h"
#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/errors/EConvertError.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/common/CDataOperate.h"
#include "tools/common/CGlobalVariant.h"
#include "tools/cover_register/RegisterLogic.h"
#include "tools/cover_register/ToolsInstallation.h"

using namespace tools;
using namespace tools::cover_register;
using platform::Gbk;

namespace {

// A left part as the report pads it.
std::string CDataOperatePad(const std::string& left) { return tools::CDataOperate::PadRight(left, 57, ' '); }

// Commas separate cells and semicolons end rows. Text that is no number reads as 0 rather than
// raising an error.
TEST(StatisticsGridTest, CellsOfATableText) {
  const StatisticsGrid grid = ParseTableText("1,2,3;4,,x;-5, 6;\xFF\xFE\xB1\xB8");
  EXPECT_EQ(grid.Cell(0, 0), 1);
  EXPECT_EQ(grid.Cell(2, 0), 3);
  EXPECT_EQ(grid.Cell(0, 1), 4);
  EXPECT_EQ(grid.Cell(1, 1), 0);  // empty
  EXPECT_EQ(grid.Cell(2, 1), 0);  // no number
  EXPECT_EQ(grid.Cell(0, 2), -5);
  // A blank ends the row too: " 6" is a row of its own.
  EXPECT_EQ(grid.Cell(1, 2), 0);
  // The blank in "-5, 6;" splits that part in two, so 6 lands in column 0 of row 3 and what
  // follows moves down to row 4.
  EXPECT_EQ(grid.Cell(0, 3), 6);
  EXPECT_EQ(grid.Cell(0, 4), 0);  // the remark is no cell value
  // Reading outside the grid gives 0, so rows may differ in length and callers need no bounds
  // check.
  EXPECT_EQ(grid.Cell(7, 9), 0);  // outside
  EXPECT_TRUE(ParseTableText("").rows.empty());
}

// An installation with both registers and the statistics table "data" of set 6.
class StatisticsCheckTest : public ::testing::Test {
 protected:
  // The order matters: the library has to be up before a table is created, the set folders have to
  // exist before MakeDataTable writes into them, and the registers are loaded before persons are
  // added.
  void SetUp() override {
    korvel::InitializeKORVELTb();
    ToolsInstallation(folder_.Win("")).Complete();
    for (const char* set : {"data/6", "data/31"}) std::filesystem::create_directories(folder_.Linux(set));
    for (const char* set : {"6", "31"}) MakeDataTable(set);
    lx_ = std::make_unique<RegisterLogic>(RegisterKind::LX, [this] { return global_.GetSharedConnection(); }, cover_);
    tx_ = std::make_unique<RegisterLogic>(RegisterKind::TX, [this] { return global_.GetSharedConnection(); }, cover_);
    lx_->ReloadRecords();
    tx_->ReloadRecords();
    // One 离休 person: 80 or older in 2014, joined 1938 (period C), in Beijing, party member.
    Add(*lx_, {{"姓名", "甲"}, {"出生年月", "19300101"}, {"参加革命工作时间", "19380101"}, {"是否在京", "是"},
               {"入党时间", "19390101"}});
    // One 退休 person of a government organ: 正省部级, in Beijing, party member.
    Add(*tx_, {{"姓名", "乙"}, {"出生年月", "19400101"}, {"单位名称", "u"}, {"职务", "p"}, {"单位性质", "机关"},
               {"级别", "正省部级"}, {"是否在京", "是"}, {"入党时间", "1960"}});
  }
  // The registers hold datasets, so they are released before the library is finalized.
  void TearDown() override {
    lx_.reset();
    tx_.reset();
    korvel::FinalizeKORVELTb();
  }
  std::string ExeDir() const { return folder_.Win("") + "\\"; }

  // The table starts without rows, so a set that gets no PutUnit call can't agree with the
  // registers. The unique primary index on 编号 allows one row per unit.
  void MakeDataTable(const char* set) {
    korvel::TKORVELTable table;
    table.SetDatabaseName(ExeDir() + "data\\" + set);
    table.SetTableName("data");
    table.FieldDefs().Add(Gbk("编号"), platform::ftWord, 0, true);
    for (const char* memo : {"表3", "表4", "表5", "表7"}) table.FieldDefs().Add(Gbk(memo), platform::ftMemo);
    table.IndexDefs().Add(Gbk("编号"), Gbk("编号"), platform::ixPrimary | platform::ixUnique);
    table.CreateTable();
  }
  // Only sub-tables 3 and 7 vary. The fixed texts of 4 and 5 count as 0, so the total over 3, 4
  // and 5 comes from t3 alone.
  void PutUnit(const char* set, int unit, const std::string& t3, const std::string& t7) {
    korvel::TKORVELTable table;
    table.SetDatabaseName(ExeDir() + "data\\" + set);
    table.SetTableName("data");
    table.Open();
    table.Append();
    table.FieldByName(Gbk("编号"))->SetAsInteger(unit);
    table.FieldByName(Gbk("表3"))->SetAsString(t3);
    table.FieldByName(Gbk("表4"))->SetAsString("");
    table.FieldByName(Gbk("表5"))->SetAsString("0;0;");
    table.FieldByName(Gbk("表7"))->SetAsString(t7);
    table.Post();
    table.Close();
  }
  static void Add(RegisterLogic& logic, const std::vector<std::pair<const char*, const char*>>& values) {
    logic.AddRecord();
    for (const auto& [column, value] : values) logic.DataSet().FieldByName(Gbk(column))->SetAsString(Gbk(value));
    ASSERT_TRUE(logic.PostRecord());
  }
  int Check(const std::string& year = "2014") {
    return check_.CompareWithStatistics(year, lx_->DataSet(), tx_->DataSet());
  }
  // The blank before the sign comes from the padding of the left part, so the search relies on
  // that padding.
  std::vector<std::string> Marked() const {
    std::vector<std::string> marked;
    for (const std::string& line : check_.ReportLines())
      if (line.find(" <> ") != std::string::npos) marked.push_back(line);
    return marked;
  }
  // The counts of 1 fit only the persons added in SetUp; a test that registers more can't use this
  // helper.
  void ExpectUnfiltered() {
    EXPECT_FALSE(lx_->DataSet().Filtered());
    EXPECT_EQ(lx_->DataSet().Filter(), "");
    EXPECT_FALSE(tx_->DataSet().Filtered());
    EXPECT_EQ(lx_->DataSet().RecordCount(), 1);
    EXPECT_EQ(tx_->DataSet().RecordCount(), 1);
  }

  // Row 1 of table 3: total, party member, 80 and older, period C and C in Beijing.
  const std::string agreeingT3 = "9;1,1,0,0,1,0,0,0,0,1,1,0,0,0,0;";
  // Row 0 counts the persons by level, with 正省部级 in column 2 and 副省部级 in column 3.
  const std::string agreeingT7 = "0,0,1,0;0,0,1,0;0,0,1,0;";
  platform::TempTestFolder folder_;
  CGlobalVariant global_{folder_.Win("") + "\\"};
  platform::ScriptedDialogService dialogs_;
  platform::ScopedDialogService use_{dialogs_};
  RegisterLogic::CoverSource cover_ = [] { return RegisterLogic::CoverUnit{"C1", Gbk("本级")}; };
  std::unique_ptr<RegisterLogic> lx_, tx_;
  int asked_ = 0;
  // Empty means the dialog was cancelled. The callback reads it at each call, so a test can change
  // the answer between two checks.
  std::optional<StatisticsChoice> chosen_;
  StatisticsCheck check_{ExeDir(), [this] {
                           ++asked_;
                           return chosen_;
                         }};
};

// The 9 at the start of agreeingT3 is row 0 and must stay out of the total: the expected sum is 1
// + 0 + 0 = 1.
TEST_F(StatisticsCheckTest, AgreeingSummaryUnitOfSet6) {
  PutUnit("6", 0, agreeingT3, agreeingT7);
  EXPECT_EQ(Check(), 0);
  EXPECT_EQ(asked_, 0);
  EXPECT_TRUE(Marked().empty());
  const auto& lines = check_.ReportLines();
  // One summand per block of the report, 31 lines in all. ASSERT is used because the lines are
  // indexed below.
  ASSERT_EQ(lines.size(), 2u + 1 + 1 + 2 + 2 + 2 + 10 + 2 + 1 + 2 + 6);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[3], CDataOperatePad(Gbk("   省部级离休干部登记表人员总数(1)")) + Gbk("= 统计表（3、4、5之和）总数(1)"));
  // For 2014 the ages 70 to 79 mean births from 1935 to 1944. The registered person was born in
  // 1930, hence the 0.
  EXPECT_EQ(lines[6].substr(0, 57), CDataOperatePad(Gbk("   出生年月（19350101至19441231）人员数(0)")));
  ExpectUnfiltered();
}

TEST_F(StatisticsCheckTest, ARowOutsideGovernmentOrgansCountsOnlyInTheTotal) {
  Add(*tx_, {{"姓名", "丙"}, {"出生年月", "19400101"}, {"单位名称", "u"}, {"职务", "p"}, {"单位性质", "企业"},
             {"级别", "副省部级"}, {"是否在京", "否"}});
  // Set 6 has no rows here, so the check has to go on to set 31. There the total agrees, 1 + 1 = 2
  // persons, although the enterprise person is missing from the 副省部级 count of 0.
  PutUnit("31", 0, agreeingT3, "0,0,1,1;0,0,1,0;0,0,1,0;");
  EXPECT_EQ(Check(), 1);
  EXPECT_EQ(asked_, 0);
  EXPECT_EQ(Marked(), (std::vector<std::string>{CDataOperatePad(Gbk("   副省部级人数(0)")) +
                                                 Gbk("<> 统计表中副省部级人数(1)")}));
}

TEST_F(StatisticsCheckTest, NoAgreeingSetAsksAndCancelGivesMinusOne) {
  PutUnit("6", 0, "", "");
  // Unit 3 would agree, but without a choice only the summary unit 0 is considered, and its empty
  // texts give a total of 0.
  PutUnit("6", 3, agreeingT3, agreeingT7);
  EXPECT_EQ(Check(), -1);
  EXPECT_EQ(asked_, 1);
  ExpectUnfiltered();
  // With a choice the given folder and unit are used directly, without a search for an agreeing
  // set.
  chosen_ = StatisticsChoice{ExeDir() + "data\\6", "3"};
  EXPECT_EQ(Check(), 0);
  // A unit without a row: every statistics value 0.
  chosen_ = StatisticsChoice{ExeDir() + "data\\6", "7"};
  EXPECT_EQ(Check(), 1);
  // The five ones in row 1 of agreeingT3 and the three in agreeingT7 now face 0, which makes 5 + 3
  // = 8.
  EXPECT_EQ(Marked().size(), 8u);  // every count that is not 0
}

// The set agrees, so the year text alone causes the error. The datasets must come back unfiltered
// on the exception path too.
TEST_F(StatisticsCheckTest, AYearThatIsNoNumberStopsWithTheDatasetsUnfiltered) {
  PutUnit("6", 0, agreeingT3, agreeingT7);
  EXPECT_THROW(Check("20x4"), platform::EConvertError);
  ExpectUnfiltered();
}

}  // namespace

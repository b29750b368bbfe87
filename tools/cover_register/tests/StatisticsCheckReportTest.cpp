// The consistency check's report against a golden GBK file, over a statistics folder
// as the statistics program makes it: set up and rebuilt at release 3.24 with the
// sub-table texts stored as its entry form stores them, then read at release 3.12, as
// the tools run.

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "engine/base/EngineRelease.h"
#include "engine/sql/KORVELTb.h"
#include "engine/sql/TKORVELTable.h"
#include "engine/storage/TDataSession.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "stats/DataTableRebuild.h"
#include "stats/StatsInstallation.h"
#include "stats/SubTableGrids.h"
#include "stats/SubTableRecord.h"
#include "stats/tests/SubTableFixture.h"
#include "tools/common/CGlobalVariant.h"
#include "tools/cover_register/RegisterLogic.h"
#include "tools/cover_register/StatisticsCheck.h"
#include "tools/cover_register/ToolsInstallation.h"

using namespace tools;
using namespace tools::cover_register;
using platform::Gbk;

namespace {

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string, which the caller has to test for.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The engine release and the table library are state of the whole process, not of a fixture
// object. SetUp and TearDown therefore have to leave them as the next test expects, and the
// release is changed only while the library is down.
class StatisticsCheckReportTest : public ::testing::Test {
 protected:
  // MakeStatistics switches the release and shuts the library down again, so the release for the
  // check can be set only after it, and before the library is started for the test itself.
  void SetUp() override {
    ToolsInstallation(folder_.Win("")).Complete();
    MakeStatistics();
    korvel::SetEngineRelease(korvel::EngineRelease::R312);
    korvel::InitializeKORVELTb();
  }
  // The registers hold datasets, so they go before the library is finalized.
  void TearDown() override {
    lx_.reset();
    tx_.reset();
    korvel::FinalizeKORVELTb();
    // A failed ASSERT in MakeStatistics returns before its own FinalizeEngine call, so the engine
    // may still be up here.
    if (korvel::EngineInitialized()) korvel::FinalizeEngine();
    korvel::SetEngineRelease(korvel::EngineRelease::R312);
  }

  // Set 6 with sub-tables 3, 4, 5 and 7 and its summary unit 0, written at 3.24.
  void MakeStatistics() {
    korvel::SetEngineRelease(korvel::EngineRelease::R324);
    korvel::InitializeEngine();
    korvel::InitializeKORVELTb();
    stats::StatsInstallation(folder_.Win("")).Complete();
    {
      // The tables live in an inner block so that they are closed and destroyed before the library
      // and the engine are finalized below.
      korvel::TKORVELTable zb, data, tmp;
      stats::fixtures::MakeSubTables(zb, folder_.Win(""), "6",
                                     {{3, Gbk("第3表"), 0}, {4, Gbk("第4表"), 0}, {5, Gbk("第5表"), 0}, {7, Gbk("第7表"), 0}});
      const std::string set = folder_.Win("") + "data\\6\\";
      data.SetDatabaseName(set);
      data.SetTableName("data");
      tmp.SetDatabaseName(set);
      tmp.SetTableName("tmp");
      ASSERT_EQ(stats::DataTableRebuild(set, zb, data, tmp).Run(), stats::DataTableRebuild::Outcome::Created);
      data.First();
      data.Edit();
      // Column 0 carries the totals: 3 here, 2 in sub-table 4 and none in sub-table 5. Their sum
      // of 5 has to equal the number of 离休 persons the test registers, or the check would not
      // accept this set by itself.
      Put(data, 3, {{0, 1, 3}, {3, 1, 1}, {4, 1, 1}, {1, 1, 2}, {7, 1, 1}, {8, 1, 1}, {13, 1, 1}});
      Put(data, 4, {{0, 2, 2}, {3, 2, 1}, {1, 2, 1}, {11, 2, 1}});
      Put(data, 5, {});
      // Row 0 holds 1 person in column 2 and 2 in column 3, together the 3 persons of the 退休
      // register.
      Put(data, 7, {{2, 0, 1}, {3, 0, 2}, {2, 1, 1}, {3, 1, 0}, {2, 2, 1}, {3, 2, 1}});
      data.Post();
      for (korvel::TKORVELTable* table : {&zb, &data, &tmp}) table->Close();
    }
    korvel::FinalizeKORVELTb();
    korvel::FinalizeEngine();
  }
  // Sub-table `number` of 5 rows and 15 columns holding `cells` (column, row, value).
  static void Put(korvel::TKORVELTable& data, int number, const std::vector<std::tuple<int, int, int>>& cells) {
    // The record must be in edit state when this is called; the caller does Edit before the first
    // sub-table and Post after the last.
    const stats::SubTableSize size{5, 15, 0};
    stats::SubTableGrids grids;
    grids.StringGrid1.Resize(size.columns, size.rows);
    for (const auto& [column, row, value] : cells) grids.StringGrid1.Cells(column, row) = std::to_string(value);
    stats::PutSubTable(data, number, size, grids, std::nullopt);
  }

  // Called from the test body, so the registers are opened only after SetUp has gone over to the
  // release under test. Both use the one shared connection.
  void OpenRegisters() {
    lx_ = std::make_unique<RegisterLogic>(RegisterKind::LX, [this] { return global_.GetSharedConnection(); }, cover_);
    tx_ = std::make_unique<RegisterLogic>(RegisterKind::TX, [this] { return global_.GetSharedConnection(); }, cover_);
    lx_->ReloadRecords();
    tx_->ReloadRecords();
  }
  // Column names and values are written as UTF-8 literals and converted here, since the tables
  // work with GBK text. The ASSERT leaves only this function, not the calling test.
  static void Add(RegisterLogic& logic, const std::vector<std::pair<const char*, const char*>>& values) {
    logic.AddRecord();
    for (const auto& [column, value] : values) logic.DataSet().FieldByName(Gbk(column))->SetAsString(Gbk(value));
    ASSERT_TRUE(logic.PostRecord());
  }

  // The declaration order matters: global_ takes its path from folder_, and use_ refers to
  // dialogs_. Destruction runs the other way round, so the folder goes last.
  platform::TempTestFolder folder_;
  CGlobalVariant global_{folder_.Win("")};
  platform::ScriptedDialogService dialogs_;
  platform::ScopedDialogService use_{dialogs_};
  RegisterLogic::CoverSource cover_ = [] { return RegisterLogic::CoverUnit{"C1", Gbk("本级")}; };
  std::unique_ptr<RegisterLogic> lx_, tx_;
};

TEST_F(StatisticsCheckReportTest, TheReportByteForByte) {
  OpenRegisters();
  // Five 离休 persons, two of them 70 to 79 years old in 2014.
  Add(*lx_, {{"姓名", "甲"}, {"出生年月", "19400101"}, {"参加革命工作时间", "19380101"}, {"是否在京", "是"},
             {"入党时间", "19390101"}});
  // Born in 1935, this person is 79 in 2014 and at the old end of the 70 to 79 group, which for
  // that year spans 19350101 to 19441231.
  Add(*lx_, {{"姓名", "乙"}, {"出生年月", "19350601"}, {"参加革命工作时间", "19460101"}, {"是否在京", "否"}});
  Add(*lx_, {{"姓名", "丙"}, {"出生年月", "19200101"}, {"参加革命工作时间", "19300101"}, {"是否在京", "是"},
             {"入党时间", "1931"}});
  Add(*lx_, {{"姓名", "丁"}, {"出生年月", "19300101"}, {"参加革命工作时间", "19380101"}, {"是否在京", "是"}});
  Add(*lx_, {{"姓名", "戊"}, {"出生年月", "19250101"}, {"参加革命工作时间", "19440101"}, {"是否在京", "否"},
             {"入党时间", "19450101"}});
  // Two 退休 persons of government organs and one of an enterprise, which counts only
  // in the total that picks the folder.
  Add(*tx_, {{"姓名", "己"}, {"出生年月", "19400101"}, {"单位名称", "u"}, {"职务", "p"}, {"单位性质", "机关"},
             {"级别", "正省部级"}, {"是否在京", "是"}, {"入党时间", "1960"}});
  Add(*tx_, {{"姓名", "庚"}, {"出生年月", "19410101"}, {"单位名称", "v"}, {"职务", "q"}, {"单位性质", "机关"},
             {"级别", "副省部级"}, {"是否在京", "是"}});
  // As an enterprise person, 辛 is left out of the 副省部级 count, which comes to 1 against 2 in
  // sub-table 7. This is one of the differences behind the result 1.
  Add(*tx_, {{"姓名", "辛"}, {"出生年月", "19420101"}, {"单位名称", "w"}, {"职务", "r"}, {"单位性质", "企业"},
             {"级别", "副省部级"}, {"是否在京", "否"}});
  int asked = 0;
  // The callback stands in for the set dialog. An empty optional means cancelled, and the counter
  // shows whether the check had to ask at all.
  StatisticsCheck check(folder_.Win(""), [&asked] {
    ++asked;
    return std::optional<StatisticsChoice>();
  });
  EXPECT_EQ(check.CompareWithStatistics("2014", lx_->DataSet(), tx_->DataSet()), 1);
  EXPECT_EQ(asked, 0);  // the summary unit of set 6 counts 5 and 3 persons
  const std::string golden = ReadBytes(std::string(TOOLS_TEST_DATA_DIR) + "/check-report.golden");
  // A missing golden file reads as empty, so this stops the test before the comparison.
  ASSERT_FALSE(golden.empty());
  // Compared by hand rather than with EXPECT_EQ, so that the actual bytes can be saved for a diff
  // instead of GBK text being printed into the test log.
  if (check.ReportText() != golden) {
    std::ofstream(std::string(TEST_HELPER_DIR) + "/check-report.actual", std::ios::binary) << check.ReportText();
    ADD_FAILURE() << "the report differs from the golden file; it is kept as check-report.actual";
  }
  // The check counts by filtering the register datasets, so it has to take the filters off again;
  // the full record counts confirm it.
  EXPECT_FALSE(lx_->DataSet().Filtered());
  EXPECT_FALSE(tx_->DataSet().Filtered());
  EXPECT_EQ(lx_->DataSet().RecordCount(), 5);
  EXPECT_EQ(tx_->DataSet().RecordCount(), 3);
}

TEST_F(StatisticsCheckReportTest, NoAgreeingFolderAndTheSetDialogCancelled) {
  std::filesystem::create_directories(folder_.Linux("data/31"));
  // Set 31 becomes a copy of set 6, so both candidates count 5 and 3 persons while the registers
  // hold 1 and 0. Neither agrees, and the check has to ask.
  std::filesystem::copy(folder_.Linux("data/6"), folder_.Linux("data/31"), std::filesystem::copy_options::recursive);
  OpenRegisters();
  Add(*lx_, {{"姓名", "甲"}, {"出生年月", "19400101"}});
  int asked = 0;
  StatisticsCheck check(folder_.Win(""), [&asked] {
    ++asked;
    return std::optional<StatisticsChoice>();
  });
  EXPECT_EQ(check.CompareWithStatistics("2014", lx_->DataSet(), tx_->DataSet()), -1);
  EXPECT_EQ(asked, 1);
  // After a cancel there must be no partial report.
  EXPECT_TRUE(check.ReportLines().empty());
  EXPECT_FALSE(lx_->DataSet().Filtered());
  EXPECT_EQ(lx_->DataSet().RecordCount(), 1);
}

}  // namespace

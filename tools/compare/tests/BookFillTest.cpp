// A comparison book filled from a row of the working file's year table.

#include "tools/compare/BookFill.h"

#include <gtest/gtest.h>

#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/compare/CDataOperate.h"
#include "tools/compare/CGlobalVariant.h"
#include "tools/compare/SheetProbes.h"
#include "tools/cover_register/ComparisonTemplates.h"
#include "tools/cover_register/ToolsInstallation.h"

using platform::Gbk;

namespace tools::compare {
namespace {

// Each test writes at most one row to the year table in a temporary tools folder, reads it back
// through a fresh query and fills a side A template book from it. The expectations then read cells
// by sheet, row and column, all counted from 1.
class BookFillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tools::cover_register::ToolsInstallation(folder_.Win("")).Complete();
    book_.SetBook(tools::cover_register::ComparisonTemplateWorkbook(tools::cover_register::ComparisonSide::A));
  }
  // Unit 3 of 2012 with these fields (GBK name, value).
  std::unique_ptr<platform::access::TADOQuery> Row(const std::vector<std::pair<std::string, std::string>>& fields) {
    // The condition matches nothing, so the query only supplies the table's columns for the
    // append. The year and number set below must stay equal to those in Opened, or the new row is
    // not found again.
    auto insert = CDataOperate::OpenQuery(Connection(), "Select * From Data6 Where 1=0");
    insert->Append();
    insert->FieldByName(Gbk("统计年度"))->SetAsString("2012");
    insert->FieldByName(Gbk("编号"))->SetAsInteger(3);
    for (const auto& [name, value] : fields) insert->FieldByName(name)->SetAsString(value);
    insert->Post();
    return Opened();
  }
  // Gives an empty result until Row has posted, which the test without a row relies on.
  std::unique_ptr<platform::access::TADOQuery> Opened() {
    return CDataOperate::OpenQuery(Connection(), Gbk("Select * From Data6 Where 统计年度='2012' and 编号=3"));
  }
  platform::access::TADOConnection* Connection() { return global_.GetSharedConnection(); }
  bool Marked(int sheet, int row, int column) {
    // IsMarked takes no sheet, so the sheet has to be selected first; it stays selected
    // afterwards.
    book_.SetSheet(sheet);
    return IsMarked(book_, row, column);
  }

  // Order matters: global_ takes its path from folder_ and is built while the scripted dialogs are
  // in place, and it is destroyed before both.
  platform::TempTestFolder folder_;
  platform::ScriptedDialogService dialogs_;
  platform::ScopedDialogService use_{dialogs_};
  CGlobalVariant global_{folder_.Win("") + "\\"};
  F1Workbook book_;
};

TEST_F(BookFillTest, SubTablesGoOntoTheirSheetsFromTheDataArea) {
  std::string secondBlock = "1";
  // Gives twenty values, 1,101,102,...,119, three more than the first block of sheet 2 holds.
  for (int j = 1; j < 20; ++j) secondBlock += "," + std::to_string(100 + j);
  auto row = Row({{Gbk("附表1"), "12,3"},
                  {Gbk("表1"), std::string("1,0,3;4,\xFF,6;\xFF\xFE", 14) + Gbk("人员调动")},
                  {Gbk("表2"), secondBlock + ";"},
                  {Gbk("表6"), "7,8,5,,9;"},
                  {Gbk("表7"), "1;2;3,,,,,,,,,,,4;"}});
  FillBookFromRow(book_, *row);
  EXPECT_EQ(book_.TextSRC(1, 11, 1), Gbk("补充资料：离（退）休干部党支部共 12 个。"));
  EXPECT_FALSE(Marked(1, 11, 1));
  EXPECT_EQ(book_.TextSRC(1, 12, 1), Gbk("注: 实有数与应有数之差的原因是：人员调动"));
  EXPECT_EQ(book_.NumberSRC(1, 7, 3), 1);
  EXPECT_EQ(book_.TextSRC(1, 7, 4), "");  // "0" shows empty
  EXPECT_EQ(book_.NumberSRC(1, 7, 5), 3);
  EXPECT_EQ(book_.TextSRC(1, 8, 4), "");  // a lone FF byte too
  // The 6 after the lone FF still arrives as a number: only the pair FF FE ends the rows and
  // starts the remark.
  EXPECT_TRUE(book_.CellSRC(1, 8, 5)->number);
  // Sheet 2: the first seventeen cells in the first block, the rest from row 21.
  EXPECT_EQ(book_.NumberSRC(2, 8, 3), 1);
  // Value index 16 lands in column 3 + 16 = 19; index 17, which is 117, starts again at column 3
  // of row 21.
  EXPECT_EQ(book_.NumberSRC(2, 8, 19), 116);
  EXPECT_EQ(book_.NumberSRC(2, 21, 3), 117);
  EXPECT_EQ(book_.NumberSRC(2, 21, 5), 119);
  EXPECT_EQ(book_.TextSRC(2, 8, 20), "");
  // Sheet 6 (data from column 5): a value in a dash cell is marked, none shows "—".
  EXPECT_EQ(book_.NumberSRC(6, 7, 5), 7);
  EXPECT_EQ(book_.NumberSRC(6, 7, 7), 5);
  EXPECT_TRUE(Marked(6, 7, 7));
  // The fourth value of 表6 is empty, so the template's dash stays and gets no mark.
  EXPECT_EQ(book_.TextSRC(6, 7, 8), Gbk("—"));
  EXPECT_FALSE(Marked(6, 7, 8));
  EXPECT_EQ(book_.NumberSRC(6, 7, 9), 9);
  EXPECT_TRUE(Marked(6, 7, 9));
  EXPECT_FALSE(Marked(6, 7, 5));
  // Sheet 7 from row 6, column 4.
  EXPECT_EQ(book_.NumberSRC(7, 8, 4), 3);
  // The third row of 表7 goes to row 6 + 2 = 8, and its 4, at index 11, to column 4 + 11 = 15.
  EXPECT_EQ(book_.NumberSRC(7, 8, 15), 4);
}

TEST_F(BookFillTest, NoRowLeavesTheTemplateAndMarksTheBranchSentence) {
  auto row = Opened();
  ASSERT_TRUE(row->IsEmpty());
  // A copy taken before the fill, so that the cell counts can be compared; sheets is indexed from
  // 0, so sheets[2] is the third sheet.
  const platform::Workbook before = book_.Book();
  FillBookFromRow(book_, *row);
  EXPECT_EQ(book_.TextSRC(1, 11, 1), Gbk("补充资料：离（退）休干部党支部共  个。"));
  EXPECT_TRUE(Marked(1, 11, 1));
  EXPECT_EQ(book_.TextSRC(6, 7, 7), Gbk("—"));
  EXPECT_EQ(book_.Book().sheets[2].cells.size(), before.sheets[2].cells.size());
  // A count of 0 is marked too.
  auto zero = Row({{Gbk("附表1"), "0"}});
  FillBookFromRow(book_, *zero);
  EXPECT_TRUE(Marked(1, 11, 1));
}

TEST_F(BookFillTest, ASubTableWithoutASheetEndsTheFill) {
  platform::Workbook five = tools::cover_register::ComparisonTemplateWorkbook(tools::cover_register::ComparisonSide::B);
  five.sheets.resize(5);
  book_.SetBook(five);
  // With five sheets, 表6 is the first sub-table here that has nowhere to go. The value of 表5 must
  // already be written by then, and no sheet may be added for the later ones.
  auto row = Row({{Gbk("表5"), "5;"}, {Gbk("表6"), "6;"}, {Gbk("表30"), "30;"}});
  FillBookFromRow(book_, *row);
  EXPECT_EQ(book_.NumberSRC(5, 9, 3), 5);
  EXPECT_EQ(book_.NumSheets(), 5);
}

}  // namespace
}  // namespace tools::compare

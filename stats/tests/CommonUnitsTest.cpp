// The common units: deleting and clearing them, and importing them from the first
// sheet of workbooks written by xlwt.
#include "stats/CommonUnits.h"

#include <gtest/gtest.h>

#include "platform/files/WinPath.h"
#include "stats/DataTableLayout.h"
#include "stats/tests/UnitsFixture.h"
#include "stats/tests/XlsSheetFixture.h"

using namespace stats;
using fixtures::UnitEntry;
using platform::Gbk;
using platform::MessageAnswer;

namespace {

// Tests prepare rows with AddCommonUnit, change them through work and compare the result with
// CommonUnitRows.
class CommonUnitsTest : public fixtures::UnitsFixture {
 protected:
  void SetUp() override {
    UnitsFixture::SetUp();
    work = std::make_unique<CommonUnits>(Main());
    work->Show();
  }
  void TearDown() override {
    // work was built on Main(), so it is released before the base fixture's own teardown runs.
    work.reset();
    // A drive root set by a test would otherwise outlast it and keep drive C pointed at that
    // test's folder.
    platform::ClearDriveRoots();
    UnitsFixture::TearDown();
  }
  // Imports a workbook of one sheet holding `rows` (see WriteXlsSheet).
  bool Import(const std::string& rows) {
    // rows is a Python list expression with None for an empty cell. The two paths name one file,
    // once in Linux and once in Windows form, and each import writes it anew.
    fixtures::WriteXlsSheet(folder.Linux("units.xls"), rows);
    return work->ImportWorkbookFile(folder.Win("units.xls"));
  }
  std::unique_ptr<CommonUnits> work;
};

TEST_F(CommonUnitsTest, ATwoColumnSheetRenamesKnownNumbersAndAddsTheOthers) {
  AddCommonUnit({1, "old", Gbk("张三"), "111"});
  AddCommonUnit({9, "kept"});
  // Unit 1 gets the new name but keeps its person and phone, and 9, which the sheet lacks, stays.
  // 2, 6 and 8 are added: the blanks around 丙 are cut and the text '8' counts as a number. Rows
  // with a number of 0, -2, 2.5, 70000 or 'x', with an empty or blank name, or with the summary
  // unit's name are left out.
  ASSERT_TRUE(Import(
      "[[1, '甲'], [2, '乙'], [0, 'zero'], ['x', 'not a number'], [3, None], [4, '  '], [5, '统计汇总'],"
      " [6, '  丙  '], [70000, 'too large'], [-2, 'negative'], [2.5, 'fraction'], ['8', 'text number']]"));
  EXPECT_EQ(CommonUnitRows(), (std::vector<UnitEntry>{{1, Gbk("甲"), Gbk("张三"), "111"},
                                                      {2, Gbk("乙")},
                                                      {6, Gbk("丙")},
                                                      {8, "text number"},
                                                      {9, "kept"}}));
}

// A name longer than the list holds (32 bytes) is not cut: its row is left out, the
// unit it names keeps its old name, and one message names the width and the units.
TEST_F(CommonUnitsTest, ANameTooLongForTheListIsLeftOutWithAMessage) {
  AddCommonUnit({1, "old"});
  // The 36 bytes are GBK, 18 characters of two bytes each. The name of unit 2 has 16 characters
  // and so fills the 32 bytes exactly.
  const std::string longName = "中华人民共和国离退休干部管理局第一处";  // 36 bytes
  ASSERT_TRUE(Import("[[1, '" + longName + "'], [2, '中华人民共和国离退休干部管理局甲'], [3, '" + longName + "']]"));
  EXPECT_EQ(CommonUnitRows(), (std::vector<UnitEntry>{{1, "old"}, {2, Gbk("中华人民共和国离退休干部管理局甲")}}));  // 32 bytes: taken whole
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  const std::string message = dialogs.Messages()[0].text;
  // Each unit left out is listed as number, dot and uncut name, so the user can find its row.
  for (const std::string& part : {Gbk("单位"), std::string("32"), "1." + Gbk(longName), "3." + Gbk(longName)})
    EXPECT_NE(message.find(part), std::string::npos) << platform::GbkToUtf8(part);
}

TEST_F(CommonUnitsTest, TheNameColumnIsTheLastOneAndASingleColumnIsNumberedByItsNames) {
  const struct {
    const char* rows;
    std::vector<UnitEntry> units;
  } kCases[] = {
      {"[['A'], [None], ['B'], ['  '], ['C']]", {{1, "A"}, {2, "B"}, {3, "C"}}},
      {"[[4, 'ignored', 'D'], [5, 'E', None]]", {{4, "D"}}},
      {"[[7, None, None, 'G']]", {{7, "G"}}},
  };
  // In the single column the blank cells use up no number, so B in the third row becomes unit 2.
  // In the second case column 3 holds the names; row 5 is empty there and is left out, its 'E' in
  // column 2 not standing in.
  for (const auto& c : kCases) {
    // ClearAll asks before it deletes, so the answer has to be queued first. Each case then starts
    // from an empty list.
    dialogs.Answer(MessageAnswer::Ok);
    work->ClearAll();
    ASSERT_TRUE(Import(c.rows)) << c.rows;
    EXPECT_EQ(CommonUnitRows(), c.units) << c.rows;
  }
}

// One cell in the last column makes it the name column of every row.
TEST_F(CommonUnitsTest, ASheetReachingItsLastColumnTakesItsNamesFromThere) {
  // The last row has 1 + 254 + 1 = 256 cells, the full width of an .xls sheet, and lies below 2000
  // empty rows. Unit 1 has nothing in column 256 and is therefore not imported.
  ASSERT_TRUE(Import("[[1, 'A']] + [[]] * 2000 + [[7] + [None] * 254 + ['far']]"));
  EXPECT_EQ(CommonUnitRows(), (std::vector<UnitEntry>{{7, "far"}}));
}

TEST_F(CommonUnitsTest, AWorkbookThatCannotBeReadChangesNothing) {
  AddCommonUnit({1, "A"});
  folder.WriteText("bad.xls", "not a workbook");
  EXPECT_FALSE(work->ImportWorkbookFile(folder.Win("bad.xls")));
  // A missing file ends like an unreadable one: the result is false, and no message is shown.
  EXPECT_FALSE(work->ImportWorkbookFile(folder.Win("missing.xls")));
  EXPECT_EQ(CommonUnitRows(), (std::vector<UnitEntry>{{1, "A"}}));
  EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(CommonUnitsTest, TheWorkbookIsChosenFromDriveCAndANameWithoutDotGetsXls) {
  platform::SetDriveRoot('C', folder.Path());
  fixtures::WriteXlsSheet(folder.Linux("Units.xls"), "[[3, 'C']]");
  // The answer differs from the file Units.xls in case and lacks the extension, so the import has
  // to add .xls and find the file regardless of case.
  dialogs.AnswerFile(std::string("c:\\UNITS"));
  EXPECT_TRUE(work->ImportWorkbook());
  EXPECT_EQ(CommonUnitRows(), (std::vector<UnitEntry>{{3, "C"}}));
  const auto& asked = std::get<platform::FileRequest>(dialogs.Questions().back());
  EXPECT_EQ(asked.filter, Gbk("Excel公用单位定义文件(*.XLS)|*.XLS"));
  EXPECT_EQ(asked.initialDir, "c:\\");
  EXPECT_FALSE(asked.save);

  // No file name stands for a cancelled dialog; the import then reports false.
  dialogs.AnswerFile(std::nullopt);
  EXPECT_FALSE(work->ImportWorkbook());
}

TEST_F(CommonUnitsTest, DeletingTakesTheCurrentUnitAtOnceAndClearingAsksFirst) {
  AddCommonUnit({1, "A"});
  AddCommonUnit({2, "B"});
  AddCommonUnit({3, "C"});
  // DeleteCurrent takes the row the table stands on, so the cursor is moved to unit 2 first.
  GoTo(Main().alldw, 2);
  work->DeleteCurrent();
  EXPECT_TRUE(dialogs.Messages().empty());
  EXPECT_EQ(CommonUnitRows(), (std::vector<UnitEntry>{{1, "A"}, {3, "C"}}));

  dialogs.Answer(MessageAnswer::Cancel);
  EXPECT_FALSE(work->ClearAll());
  EXPECT_EQ(CommonUnitRows().size(), 2u);
  dialogs.Answer(MessageAnswer::Ok);
  EXPECT_TRUE(work->ClearAll());
  EXPECT_TRUE(CommonUnitRows().empty());
  EXPECT_EQ(dialogs.Messages().back().text,
            Gbk("\r\n  删 除 全 部 公 用 单 位    \r\n\r\n    是 否 继 续 进 行 ! ?\r\n\r\n"));
  work->DeleteCurrent();  // an empty list: nothing to delete
}

}  // namespace

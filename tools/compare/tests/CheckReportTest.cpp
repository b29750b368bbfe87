// The check pass over books made from the templates: every sheet's rule, the report
// equal to a golden file (GBK, CR LF), the cells written and marked in B-A, and a
// party-branch count that is no whole number.

#include "tools/compare/CheckReport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/errors/EConvertError.h"
#include "platform/system/ProgramStart.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/compare/SheetProbes.h"
#include "tools/cover_register/ComparisonTemplates.h"

using platform::Gbk;
using tools::cover_register::ComparisonSide;

namespace tools::compare {
namespace {

void Put(F1Workbook& book, int sheet, int row, int column, const std::string& text) {
  book.SetSheet(sheet);
  book.SetTextRC(row, column, text);
}

class CheckReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a_.SetBook(tools::cover_register::ComparisonTemplateWorkbook(ComparisonSide::A));
    b_.SetBook(tools::cover_register::ComparisonTemplateWorkbook(ComparisonSide::B));
    d_.SetBook(tools::cover_register::ComparisonTemplateWorkbook(ComparisonSide::Difference));
    // Sheet 1: B's opening counts against A's closing counts.
    for (const auto& [row, opening, closing] :
         {std::tuple{7, "100", "100"}, {8, "50", "47.3"}, {9, "10", "12.7"}, {10, "0.5", "1"}}) {
      Put(b_, 1, row, 3, opening);
      Put(a_, 1, row, 7, closing);
    }
    Branches(a_, "5");
    Branches(b_, "3");
    // Sheet 2: a rise and a fall in the first block, a change between the blocks, a
    // rise in the second block.
    Put(b_, 2, 8, 3, "5");
    Put(a_, 2, 8, 3, "3");
    Put(b_, 2, 9, 4, "1");
    Put(a_, 2, 9, 4, "4");
    Put(b_, 2, 13, 5, "9");
    Put(b_, 2, 21, 3, "7");
    // Sheet 3: year B's total is not explained by its age columns; a rise in column 5
    // is written, one in column 8 reported.
    for (F1Workbook* book : {&a_, &b_}) {
      Put(*book, 3, 9, 3, "10");
      Put(*book, 3, 9, 6, "4");
      Put(*book, 3, 9, 7, "3");
    }
    Put(b_, 3, 10, 5, "2");
    Put(b_, 3, 11, 8, "1");
    // Sheet 6.
    Put(b_, 6, 7, 5, "20");
    Put(a_, 6, 7, 18, "20");
    Put(b_, 6, 8, 5, "5");
    Put(a_, 6, 8, 18, "2");
    // Sheet 7: two falls reported, a rise not, a dash cell left alone.
    Put(b_, 7, 6, 4, "1");
    Put(a_, 7, 6, 4, "3");
    Put(b_, 7, 10, 6, "5");
    Put(a_, 7, 10, 6, "1");
    Put(a_, 7, 12, 7, "2");
    Put(b_, 7, 9, 4, "8");
  }
  static void Branches(F1Workbook& book, const std::string& count) {
    Put(book, 1, 11, 1, Gbk("补充资料：离（退）休干部党支部共 ") + count + Gbk(" 个。"));
  }
  bool Marked(int sheet, int row, int column) {
    d_.SetSheet(sheet);
    return IsMarked(d_, row, column);
  }

  F1Workbook a_, b_, d_;
  const ReportSubject subject_{"2012", "3", Gbk("甲'局"), "2026-12-15 09:00:00"};
};

TEST_F(CheckReportTest, TheReportEqualsTheGoldenFile) {
  const std::string bytes = ReportFileBytes(RunCheckPass(a_, b_, d_, subject_));
  std::ifstream golden(std::string(COMPARE_GOLDEN_DIR) + "/check-report.txt", std::ios::binary);
  const std::string expected{std::istreambuf_iterator<char>(golden), {}};
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(bytes, expected);
}

TEST_F(CheckReportTest, DifferencesAreWrittenIntoBMinusAAndMarked) {
  RunCheckPass(a_, b_, d_, subject_);
  const struct {
    int sheet, row, column;
    double value;
    bool marked;
  } cells[] = {
      {1, 7, 3, 0, false},  {1, 8, 3, 2.7, true},  {1, 9, 3, -2.7, true}, {1, 10, 3, -0.5, true},
      {2, 8, 3, 2, true},   {2, 9, 4, -3, false},  {2, 21, 3, 7, true},   {3, 10, 5, 2, false},
      {3, 11, 8, 1, true},  {6, 7, 5, 0, false},   {6, 8, 5, 3, true},    {7, 6, 4, -2, true},
      {7, 10, 6, 4, false}, {7, 12, 7, -2, true},
  };
  for (const auto& c : cells) {
    SCOPED_TRACE(std::to_string(c.sheet) + ":" + std::to_string(c.row) + "," + std::to_string(c.column));
    EXPECT_NEAR(d_.NumberSRC(c.sheet, c.row, c.column), c.value, 1e-9);
    EXPECT_EQ(Marked(c.sheet, c.row, c.column), c.marked);
  }
  // Between the blocks of sheet 2 nothing is written; a dash cell keeps its dash.
  EXPECT_EQ(d_.TextSRC(2, 13, 5), "");
  EXPECT_EQ(d_.TextSRC(7, 9, 4), Gbk("—"));
  EXPECT_EQ(d_.TextSRC(1, 11, 1), Gbk("补充资料：两年离（退）休干部党支部数之差为 -2"));
  EXPECT_TRUE(Marked(1, 11, 1));
}

TEST_F(CheckReportTest, NoBranchesInYearBAskForACheck) {
  Put(b_, 1, 11, 1, "");
  Branches(a_, "");
  const std::vector<std::string> lines = RunCheckPass(a_, b_, d_, subject_);
  EXPECT_NE(std::find(lines.begin(), lines.end(), Gbk("    离退休党支部数为0，请核实")), lines.end());
  EXPECT_FALSE(Marked(1, 11, 1));  // a difference of 0
}

TEST_F(CheckReportTest, ABranchCountThatIsNoNumberEndsThePassWithoutAReport) {
  platform::TempTestFolder folder;
  std::vector<std::string> opened;
  platform::DocumentOpener previous = platform::SetDocumentOpener([&](const std::string& path) {
    opened.push_back(path);
    return true;
  });
  Branches(b_, "x");
  try {
    WriteCheckReport(a_, b_, d_, subject_, folder.Win("") + "\\");
    ADD_FAILURE() << "no conversion error";
  } catch (const platform::EConvertError& error) {
    EXPECT_STREQ(error.what(), "'x' is not a valid integer value");
  }
  EXPECT_FALSE(std::filesystem::exists(folder.Linux("比对结果.txt")));
  Branches(b_, "3");
  ASSERT_TRUE(WriteCheckReport(a_, b_, d_, subject_, folder.Win("") + "\\"));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], folder.Win("") + "\\" + Gbk("比对结果.txt"));
  EXPECT_TRUE(folder.ReadText("比对结果.txt").starts_with("2012"));
  platform::SetDocumentOpener(previous);
}

TEST_F(CheckReportTest, TheReportEndsAtTheLastSheetAllThreeHave) {
  platform::Workbook fewer = tools::cover_register::ComparisonTemplateWorkbook(ComparisonSide::A);
  fewer.sheets.resize(4);
  a_.SetBook(fewer);
  const std::vector<std::string> lines = RunCheckPass(a_, b_, d_, subject_);
  EXPECT_EQ(lines.back(), Gbk("    正常。"));
  EXPECT_EQ(lines[lines.size() - 2], Gbk("第4表(事业) 对比结果："));
}

}  // namespace
}  // namespace tools::compare

// The calculation run on a fixture set: the report, statuses, remarks, sub-tables
// reading each other and cancel; the date lines of the calculation and check reports.
#include "stats/FormulaRun.h"

#include "stats/CheckRun.h"
#include "stats/tests/CalcRunFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

using fixtures::At;

TEST(FormulaRunDate, TwelveHourClock) {
  const struct {
    int hour, minute;
    const char* clock;
  } kCases[] = {{0, 5, "12:05 AM"}, {12, 30, "12:30 PM"}, {13, 7, "01:07 PM"}, {11, 59, "11:59 AM"}};
  for (const auto& c : kCases) {
    EXPECT_EQ(RunDateLine(At(c.hour, c.minute)), Gbk("计算时间  2026年12月04日,") + c.clock + "\r\n\r\n");
    EXPECT_EQ(CheckDateLine(At(c.hour, c.minute)), Gbk("校核时间  2026年12月04日,") + c.clock + "\r\n\r\n");
  }
}

class FormulaRunTest : public fixtures::CalcRunFixture {
 protected:
  void SetUp() override {
    SetDataFixture::SetUp();
    MakeSet({{1, Gbk("甲表"), 2, 3, 0}, {2, Gbk("乙表"), 1, 2, 0}, {3, Gbk("丙表"), 1, 1, 0},
             {4, Gbk("丁表"), 1, 1, 0}},
            {{3, Gbk("一处")}, {4, Gbk("二处")}});
    SetFormula(1, "[1,3] = n:[1,1]+N:[1,2]\r\n[2,1]=W:[1,2,1,2,#]");
    SetFormula(2, "[1,2]=W:[1,1,1,3,#]\r\n[1,1]=N:[9,9]");
    SetFormula(4, "[1,1]=N:[1,1]+W:[9,1,1,1,#]\r\n[1,1]=W:[9,1,1,1,3+4]");
    Store(3, 1, {"1", "2"}, Gbk("甲说明"));
    Store(3, 2, {}, Gbk("乙说明"));
    Store(4, 1, {"5", "6"}, "");
    Main().settings().setNo = "1";
    MakeCalc();
    GoTo(data(), 3);
  }
  void SetFormula(int table, const std::string& formula) {
    GoTo(zb(), table);
    zb().Edit();
    zb().FieldByName(Gbk("算法"))->SetAsString(formula);
    zb().Post();
  }
  void Store(int unit, int table, const std::vector<std::string>& row1, const std::string& remark) {
    SubTableGrids stored = Load(unit, table);
    for (size_t c = 0; c < row1.size(); ++c) stored.StringGrid1.Cells(static_cast<int>(c), 0) = row1[c];
    stored.remark = remark;
    my_svld(data(), zb(), true, stored);
  }
  SubTableGrids Load(int unit, int table) {
    GoTo(zb(), table);
    GoTo(data(), unit);
    SubTableGrids loaded;
    my_svld(data(), zb(), false, loaded);
    return loaded;
  }
  // Cancelled once more than `cancelAfter` sub-tables have begun.
  bool Run(size_t cancelAfter = 1000) {
    FormulaRun run(Main(), *engine, *cache, grids);
    const bool finished = run.Run(recorded.Hooks(cancelAfter));
    report = run.report();
    return finished;
  }

};

TEST_F(FormulaRunTest, ComputesSavesAndReports) {
  ASSERT_TRUE(Run());
  // Set 9 has no tables: a unit list says so, the current unit alone gives 0.
  const std::string failed = "\r\n\r\n" + Gbk("《乙表》2表") + "\r\n\r\n[1,1]=N:[9,9]  " + Gbk("行列越界") +
                             "\r\n\r\n" + Gbk("《丁表》4表") + "\r\n\r\n[1,1]=W:[9,1,1,1,3+4]  " +
                             Gbk("没有对应的套表目录文件(") + "9)";
  EXPECT_EQ(report, Gbk("计算时间  2026年12月04日,01:07 PM\r\n\r\n") + "\r\n" + Gbk("一处") + failed + "\r\n" +
                        Gbk("二处") + failed);
  EXPECT_EQ(labels.front(), Gbk("一处《甲表》"));
  EXPECT_EQ(labels.size(), 8u);
  EXPECT_FALSE(cache->LookupTablesOpen());

  // Sub-table 2 read the cell sub-table 1 had just saved; 1 read 2 as it stood.
  EXPECT_EQ(Load(3, 1).StringGrid1.Cells(2, 0), "3");
  EXPECT_EQ(Load(3, 2).StringGrid1.Cells(1, 0), "3");
  EXPECT_EQ(Load(4, 1).StringGrid1.Cells(2, 0), "11");
  EXPECT_EQ(Load(4, 2).StringGrid1.Cells(1, 0), "11");
  EXPECT_EQ(Load(3, 1).remark, Gbk("甲说明"));
  EXPECT_EQ(Load(3, 2).remark, Gbk("乙说明"));
  EXPECT_EQ(Status(3, 1), 9);
  EXPECT_EQ(Status(3, 4), 0);  // computed, every cell empty

  // A second run: sub-table 1 now reads the value sub-table 2 saved.
  SetFormula(2, "[1,2]=W:[1,1,1,3,#]");
  SetFormula(4, "[1,1]=N:[1,1]");
  GoTo(data(), 3);
  ASSERT_TRUE(Run());
  EXPECT_EQ(report, Gbk("计算时间  2026年12月04日,01:07 PM\r\n\r\n") + "\r\n" + Gbk("一处") + " ..... OK\r\n" +
                        Gbk("二处") + " ..... OK");
  EXPECT_EQ(Load(3, 1).StringGrid1.Cells(0, 1), "3");
}

TEST_F(FormulaRunTest, CancelKeepsTheSubTablesFinishedBefore) {
  EXPECT_FALSE(Run(1));  // inside the second sub-table's formulas
  EXPECT_EQ(Load(3, 1).StringGrid1.Cells(2, 0), "3");
  EXPECT_EQ(Load(3, 2).StringGrid1.Cells(1, 0), "");
  EXPECT_EQ(Load(4, 1).StringGrid1.Cells(2, 0), "");
  EXPECT_FALSE(cache->LookupTablesOpen());
}

}  // namespace

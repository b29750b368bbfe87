/*
 * Checks how one row or one column of a sub-table is gathered from the units of a set. The first
 * tests work on plain strings: cells cut out of a stored table text, and unit names laid out to
 * fixed byte widths. The last one stores texts in a real set and lets my_svld1 fill a grid from
 * them, with a grid row per unit for a row query and a grid column per unit for a column query,
 * and compares the heads it returns.
 */
#include "stats/RowColumnQuery.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "stats/tests/SetDataFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

using Cells = std::vector<std::string>;

TEST(RowColumnQueryTest, StoredRowAndColumnCells) {
  // Commas part the cells, semicolons end the rows, and the bytes FF FE begin the remark. Rows and
  // columns count from 1; the last argument is the number of cells wanted, and missing ones come
  // back empty.
  const std::string text = "1,2,3;4,,6;007,8,9;\xFF\xFE" "remark,5;6";
  EXPECT_EQ(StoredRowCells(text, 1, 3), (Cells{"1", "2", "3"}));
  EXPECT_EQ(StoredRowCells(text, 3, 3), (Cells{"007", "8", "9"}));  // the last row's last cell
  EXPECT_EQ(StoredRowCells(text, 2, 2), (Cells{"4", ""}));          // surplus cells dropped
  EXPECT_EQ(StoredRowCells(text, 4, 3), (Cells{"", "", ""}));       // the remark is no row
  EXPECT_EQ(StoredColumnCells(text, 3, 4), (Cells{"3", "6", "9", ""}));
  EXPECT_EQ(StoredColumnCells(text, 2, 2), (Cells{"2", ""}));
  // The literal is split because a hex escape swallows following hex digits: \xFE1 would be read
  // as one escape.
  EXPECT_EQ(StoredRowCells("\xFF\xFE" "1,2;", 1, 2), (Cells{"", ""}));  // an empty table with its remark
  EXPECT_EQ(StoredColumnCells("\xFF\xFE" "1,2;", 1, 2), (Cells{"", ""}));
}

TEST(RowColumnQueryTest, UnitNamesInStubsAndHeadPieces) {
  // A stub is two blanks and 28 bytes of name: 6 bytes of 甲单位 and 22 blanks.
  EXPECT_EQ(platform::GbkToUtf8(UnitStubLines(Gbk("甲单位"))),
            "  甲单位" + std::string(22, ' ') + "│\r\n───────────────┼\r\n");
  const std::string longName = Gbk("一二三四五六七八九十甲乙丙丁戊己");  // 32 bytes
  EXPECT_EQ(UnitStubLines(longName).substr(2, 28), longName.substr(0, 28));
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
  };
  // Three pieces of 10 bytes, short names standing at the bottom. In the last case abc and three
  // characters make 9 bytes; the fourth would end at byte 11, so a blank fills the piece.
  const Case cases[] = {
      {"甲单位", {"          ", "          ", "甲单位    "}},
      {"一二三四五六", {"          ", "一二三四五", "六        "}},
      {"一二三四五六七八九十甲乙丙丁戊己", {"一二三四五", "六七八九十", "甲乙丙丁戊"}},
      {"ab一二三四五", {"          ", "ab一二三四", "五        "}},
      {"abc一二三四五", {"          ", "abc一二三 ", "四五      "}},  // no character split
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> shown;
    for (const std::string& piece : UnitNamePieces(Gbk(c.name))) shown.push_back(platform::GbkToUtf8(piece));
    EXPECT_EQ(shown, c.pieces);
  }
}

class RowColumnQueryTableTest : public fixtures::SetDataFixture {};

TEST_F(RowColumnQueryTableTest, QueriesGiveTheUnitsCellsAndHeads) {
  MakeSet({{1, Gbk("人数"), 3, 2, 0}}, {{1, Gbk("甲"), "", ""}, {2, Gbk("乙单位"), "", ""}});
  GoTo(data(), 1);
  data().Edit();
  data().FieldByName(Gbk("表1"))->SetAsString("1,2;3,4;5,6;");
  data().Post();
  GoTo(data(), 2);
  data().Edit();
  data().FieldByName(Gbk("表1"))->SetAsString("\xFF\xFE" "7,8;");
  data().Post();
  // The query reads the sub-table on which zb stands.
  zb().First();
  TextGrid grid;
  const QueryHeads byRow = my_svld1(data(), zb(), grid, 3, false);
  ASSERT_EQ(grid.RowCount(), 3);  // units 0, 1 and 2
  EXPECT_EQ(grid.ColCount(), 2);
  // Cells takes the column first: this is unit 1, first cell of its row 3.
  EXPECT_EQ(grid.Cells(0, 1), "5");
  EXPECT_EQ(grid.Cells(1, 1), "6");
  EXPECT_EQ(grid.Cells(0, 2), "");
  EXPECT_EQ(platform::GbkToUtf8(byRow.unitStubs).find("  统计汇总"), 0u);

  const QueryHeads byColumn = my_svld1(data(), zb(), grid, 2, true);
  ASSERT_EQ(grid.ColCount(), 3);
  EXPECT_EQ(grid.RowCount(), 3);
  EXPECT_EQ(grid.Cells(1, 0), "2");
  EXPECT_EQ(grid.Cells(1, 2), "6");
  EXPECT_EQ(grid.Cells(2, 0), "");
  // The last unit's column is 12 bytes wide instead of 10 and has no closing bar.
  EXPECT_EQ(platform::GbkToUtf8(byColumn.headBlock),
            "━━━━━┯━━━━━┯━━━━━━\r\n"
            "          │          │            \r\n"
            "          │          │            \r\n"
            "统计汇总  │甲        │乙单位      ");
  // These numbers count the columns from 1, so the summary unit, number 0, stands under 1.
  EXPECT_EQ(platform::GbkToUtf8(byColumn.numberBlock),
            "─────┼─────┼──────\r\n"
            "     1    │     2    │     3      ");
}

}  // namespace

/*
 * Builds a report set whose cells are computed from their coordinates, so any caller can ask for
 * the same cell again without storing it. Typed cells come from a mixing function, and the totals
 * are added up from them in whole hundredths, which keeps the rules exact. MakeBenchSet writes the
 * zb rows with their rules first, runs the rebuild, and then stores each unit's cells as text in
 * data.
 */
#include "bench/stats/SetWorkload.h"

#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"
#include "stats/DataTableLayout.h"
#include "stats/DataTableRebuild.h"
#include "stats/TmainData.h"
#include "stats/ZbTable.h"

namespace bench {
namespace {

int64_t TypedHundredths(int unit, int table, int row, int col) {
  uint32_t x = static_cast<uint32_t>(unit * 104729 + table * 1299709 + row * 31 + col * 7 + 1);
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  if (x % 10 == 0) return 0;  // left empty
  // The value lies between 0 and 99999 hundredths, that is up to 999.99; the next line cuts some
  // to whole numbers, as 12345 to 12300.
  const int64_t value = static_cast<int64_t>(x / 10 % 100000);
  return x % 7 == 0 ? value / 100 * 100 : value;  // some whole numbers
}

std::string RulesOf(int table, const char* kind) {
  const std::string kindName = kind;
  if (kindName == "行校核") return "20=1...19";
  if (kindName == "列校核") return "11=1+2\r\n12=1...10";
  if (kindName == "行列校") return "[H,11]=[H,1]+[H,2];H=1...20\r\n#[20,12]>=[20,11]";
  return "[20,12]=[1," + std::to_string(table) + ",20,1...10,#]\r\n#[1,12]<=[1,1,20,12,#]";
}

}  // namespace

int64_t SetCellHundredths(int unit, int table, int row, int col) {
  // Row 20 is tested before the columns, so [20,11] and [20,12] add up the derived cells of rows 1
  // to 19. The recursion goes one level deep.
  if (row == kSetRows) {
    int64_t total = 0;
    for (int r = 1; r < kSetRows; ++r) total += SetCellHundredths(unit, table, r, col);
    return total;
  }
  if (col == kSetCols - 1) return TypedHundredths(unit, table, row, 1) + TypedHundredths(unit, table, row, 2);
  if (col == kSetCols) {
    int64_t total = 0;
    // Stops at column 10, since column 11 already repeats columns 1 and 2.
    for (int c = 1; c < kSetCols - 1; ++c) total += TypedHundredths(unit, table, row, c);
    return total;
  }
  return TypedHundredths(unit, table, row, col);
}

std::string HundredthsText(int64_t hundredths) {
  if (hundredths == 0) return {};
  const int64_t magnitude = hundredths < 0 ? -hundredths : hundredths;
  std::string text = std::to_string(magnitude / 100);
  if (magnitude % 100 != 0) {
    // The tens digit is written even when it is 0: 1205 gives 12.05, while 1250 gives 12.5 and
    // 1200 gives 12.
    text += "." + std::to_string(magnitude % 100 / 10);
    if (magnitude % 10 != 0) text += std::to_string(magnitude % 10);
  }
  return (hundredths < 0 ? "-" : "") + text;
}

// Commas separate the cells and a semicolon ends every row, the last one included. An empty cell
// keeps its comma, so positions still tell the column.
std::string SetTableText(int unit, int table) {
  std::string text;
  for (int r = 1; r <= kSetRows; ++r) {
    for (int c = 1; c <= kSetCols; ++c) {
      if (c > 1) text += ',';
      text += HundredthsText(SetCellHundredths(unit, table, r, c));
    }
    text += ';';
  }
  return text;
}

void MakeBenchSet(stats::TmainData& main, const TSetSize& size) {
  using platform::Gbk;
  main.settings().setNo = "1";
  main.syswrite(Gbk("离退休(1.年报)"));
  const std::string folder = main.SetFolder();
  stats::CreateZbTable(main.zb, main.exeDir(), "1");
  for (int table = 1; table <= size.SubTables; ++table) {
    main.zb.Append();
    main.zb.FieldByName(Gbk("编号"))->SetAsInteger(table);
    main.zb.FieldByName(Gbk("表名"))->SetAsString(Gbk("子表") + std::to_string(table));
    main.zb.FieldByName(Gbk("表行数"))->SetAsInteger(kSetRows);
    main.zb.FieldByName(Gbk("表栏数"))->SetAsInteger(kSetCols);
    for (const char* kind : {"行校核", "列校核", "行列校", "表间校"})
      main.zb.FieldByName(Gbk(kind))->SetAsString(RulesOf(table, kind));
    main.zb.Post();
  }
  stats::DataTableRebuild(folder, main.zb, main.data, main.tmp).Run();
  for (int unit = 1; unit <= size.Units; ++unit) {
    main.data.Append();
    main.data.FieldByName(Gbk("编号"))->SetAsInteger(unit);
    main.data.FieldByName(Gbk("单位"))->SetAsString(Gbk("单位") + std::to_string(unit));
    for (int table = 1; table <= size.SubTables; ++table) {
      main.data.FieldByName(stats::TableTextFieldName(table))->SetAsString(SetTableText(unit, table));
      // Every fiftieth unit starts with status 9 in all its sub-tables, the others with 3.
      main.data.FieldByName(stats::StatusFieldName(table))->SetAsInteger(unit % 50 == 0 ? 9 : 3);
    }
    main.data.Post();
  }
}

}  // namespace bench

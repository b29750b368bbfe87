// The two appendix tables of 汇总表说明 (declared in WordReports.h): the new 离休 cadres
// and the differences between actual and expected numbers, each by central and local
// units.

#include <string>
#include <vector>

#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"
#include "tools/compare/BigTableRow.h"
#include "tools/compare/CDataOperate.h"
#include "tools/compare/FormatCount.h"
#include "tools/compare/WordReportStyles.h"
#include "tools/compare/WordReports.h"
#include "tools/compare/WordTable.h"
#include "tools/compare/WordWriters.h"
#include "tools/cover_register/BigTableSchema.h"

namespace tools::compare {

using cover_register::BigTableKind;
using cover_register::BigTableName;

namespace {

using platform::Gbk;

// Size in points of the table text, the appendix numbers and the note under the second table.
constexpr int kTableSize = 15;

// The name is converted on the first call and kept, so the returned reference stays valid for
// later calls.
const std::string& TableFont() {
  static const std::string font = Gbk("仿宋_GB2312");
  return font;
}

void PutCell(WordTable& table, int row, int column, const std::string& text, int alignment, bool bold) {
  WordWriteCell(table.Cell(row, column), alignment, ReportPen::kBlack, text, bold, kTableSize, TableFont());
}

// What one appendix table lists: the counter, the condition a unit meets to be
// listed, and the column of the count.
struct AppendixCounter {
  // Goes into the Select list and, with the condition joined on directly, into the Where clause;
  // the first table's pair reads 合计_本年度办理离休手续干部数>0.
  const char* counter;    // UTF-8 field name
  const char* condition;  // UTF-8, after the counter
  // Counts from 1; it is the last column in both tables, 3 of 3 and 7 of 7.
  int countColumn;
  int subtotalAlignment;  // of the label "小计（中央）"
};

// Appends one side's block: a bold subtotal row, then a numbered row per listed unit in 单位序号
// order. Both queries use the same condition, so the subtotal is the sum of the counts listed
// under it. Rows go to the table's end, so the order of the calls is the order of the sides.
void PutSide(WordTable& table, const ReportContext& context, const AppendixCounter& what, const char* side,
             const char* label) {
  const std::string where = YearCondition(context.year) + Gbk(" and 中央地方='") + Gbk(side) + Gbk("' and ") +
                            Gbk(what.counter) + Gbk(what.condition);
  const int64_t sum = tools::CDataOperate::QueryInteger(
      context.connection, Gbk("Select Sum(") + Gbk(what.counter) + ") From " + BigTableName(BigTableKind::LX) + where);
  // A side whose sum is zero adds nothing, not even its subtotal row.
  if (sum == 0) return;
  table.AddRow();
  // Rows count from 1, so the row count after AddRow is the number of the new row.
  int row = static_cast<int>(table.RowCount());
  PutCell(table, row, 2, Gbk(label), what.subtotalAlignment, true);
  PutCell(table, row, what.countColumn, FormatCount(sum), ReportPen::kCentred, true);
  auto units = OpenOrStop(context.connection, Gbk("Select 单位名称,") + Gbk(what.counter) + " From " +
                                                  BigTableName(BigTableKind::LX) + where + Gbk(" Order By 单位序号"));
  // The numbering starts again at 1 for each side.
  int number = 1;
  for (units->First(); !units->Eof(); units->Next(), ++number) {
    table.AddRow();
    row = static_cast<int>(table.RowCount());
    PutCell(table, row, 1, std::to_string(number), ReportPen::kCentred, false);
    PutCell(table, row, 2, units->Fields(0)->AsString(), ReportPen::kLeft, false);
    PutCell(table, row, what.countColumn, units->Fields(1)->AsString(), ReportPen::kCentred, false);
  }
}

// Starts with the caption row alone. The settings made here reach later rows because AddRow copies
// the last row's format, so they must come before the first AddRow. The widths also give the
// number of columns: three entries make a three-column table.
WordTable NewAppendixTable(WordSelection& selection, const std::vector<double>& widths) {
  WordTable table = selection.AddTable(1, static_cast<int>(widths.size()));
  table.SetCellsVerticalAlignment(1);
  table.SetFont(TableFont(), kTableSize, false);
  table.SetParagraphAlignment(ReportPen::kCentred);
  for (size_t column = 0; column < widths.size(); ++column) table.SetColumnWidth(static_cast<int>(column + 1), widths[column]);
  return table;
}

void FrameAll(WordTable& table) {
  for (int border : {-2, -4, -1, -3, -5, -6}) table.SetBorder(border, 1);
}

void AppendixHeading(WordSelection& selection, const char* number, const std::string& title) {
  WordWriteLine(selection, ReportPen::kLeft, ReportPen::kBlack, Gbk(number), false, kTableSize, TableFont());
  WordWriteLine(selection, ReportPen::kCentred, ReportPen::kBlack, title, true, 22, Gbk("华文中宋"));
}

}  // namespace

void WriteSummaryAppendices(WordSelection& selection, const ReportContext& context) {
  const std::string& y = context.year;
  const std::string before = YearBefore(y);
  const std::string totalsWhere = YearCondition(y) + Gbk(" and 单位名称='统计汇总'");
  const std::string lx = BigTableName(BigTableKind::LX);

  selection.InsertPageBreak();
  AppendixHeading(selection, "附件一：", y + Gbk("年离休干部新增情况统计表"));
  WordTable first = NewAppendixTable(selection, {60, 250, 120});
  // The grand total is read from the 统计汇总 row, not added up from the sides, and is shown as the
  // query returns it, without FormatCount.
  const std::string newTotal = tools::CDataOperate::QueryString(
      context.connection, Gbk("Select 合计_本年度办理离休手续干部数 From ") + lx + totalsWhere);
  PutCell(first, 1, 1, Gbk("序号"), ReportPen::kCentred, true);
  PutCell(first, 1, 2, Gbk("合计"), ReportPen::kCentred, true);
  PutCell(first, 1, 3, newTotal, ReportPen::kCentred, true);
  const AppendixCounter newCadres{"合计_本年度办理离休手续干部数", ">0", 3, ReportPen::kCentred};
  PutSide(first, context, newCadres, "中央党群", "小计（中央）");
  // Leaves a blank row between the sides, since PutSide adds its own rows before writing. With two
  // central and three local units the table has nine rows: caption, subtotal, two units, blank,
  // subtotal, three units.
  first.AddRow();
  PutSide(first, context, newCadres, "地方党群", "小计（地方）");
  FrameAll(first);
  selection.SelectEndOf(first);
  selection.SetText("\r\n");
  selection.InsertPageBreak();

  AppendixHeading(selection, "附件二：", y + Gbk("年离休干部差数情况统计表"));
  const std::vector<double> widths = {30, 180, 45, 45, 45, 45, 45};
  WordTable second = NewAppendixTable(selection, widths);
  // Set while the caption row is the only one, so that the added rows copy the spacing.
  second.SetLineSpacingExactly(20);
  // Below these captions the function writes to columns 1, 2 and 7.
  const std::vector<std::string> captions = {Gbk("序号"),         Gbk("单位名称"),     y + Gbk("年接收"), y + Gbk("年移交"),
                                             before + Gbk("年漏统"), before + Gbk("年重统"), Gbk("差数")};
  for (int column = 1; column <= 7; ++column)
    PutCell(second, 1, column, captions[static_cast<size_t>(column - 1)], ReportPen::kCentred, true);
  second.AddRow();
  PutCell(second, 2, 1, Gbk("汇总合计"), ReportPen::kCentred, true);
  PutCell(second, 2, 7,
          tools::CDataOperate::QueryString(context.connection, Gbk("Select 合计_实有数与应有数之差 From ") + lx + totalsWhere),
          ReportPen::kCentred, true);
  // Unlike the first table's condition, this one also lists units with a negative count.
  const AppendixCounter differences{"合计_实有数与应有数之差", "<>0", 7, ReportPen::kLeft};
  PutSide(second, context, differences, "中央党群", "小计（中央）");
  second.AddRow();
  PutSide(second, context, differences, "地方党群", "小计（地方）");
  FrameAll(second);
  // The merge has to wait until the rows are filled. It leaves row 2 with six cells, so 差数 would
  // no longer be at column 7 there, and a row copied from it would make PutCell throw for that
  // column.
  second.Merge(2, 1, 2);
  selection.SelectEndOf(second);
  WordWriteRun(selection, ReportPen::kLeft, ReportPen::kBlack,
                      Gbk("注：差数＝") + y + Gbk("年接收-") + y + Gbk("年移交+") + before + Gbk("年漏统-") + before +
                          Gbk("年重统"),
                      false, kTableSize, TableFont());
  // Comes last because it changes the runs already in the document. The writers put the Chinese
  // font name on Latin text and digits too, and this replaces it there; a run typed afterwards
  // would keep the Chinese name.
  selection.SetDocumentFontName("Times New Roman");
}

}  // namespace tools::compare

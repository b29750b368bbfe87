/*
 * Designs the template workbooks in code, cell by cell. The register sheets share one path: a
 * RegisterDesign holds the texts, columns and row counts, RegisterSheet lays out the fixed rows,
 * and PutColumnTitles draws the titles between them and the data. The cover and the address book
 * are laid out directly. Indexes count from 0 while the notes beside the designs use sheet
 * addresses, so I3 is row 2, column 8.
 */
#include "tools/cover_register/TemplateWorkbooks.h"

#include <string>
#include <vector>

#include "platform/text/Gbk.h"
#include "tools/cover_register/DesignCells.h"

namespace tools::cover_register {

namespace {

using platform::CellFormat;
using platform::CellRange;
using platform::Gbk;
using platform::HorizontalAlign;
using platform::Sheet;
using platform::VerticalAlign;

const char* const kTitleFont = "黑体";

void PrintOnA4Landscape(Sheet& sheet) {
  sheet.page.paper = platform::PageSetup::kA4;
  sheet.page.orientation = platform::PageOrientation::Landscape;
  sheet.page.left = sheet.page.right = 0.3;
  sheet.page.top = sheet.page.bottom = 0.6;
  sheet.page.centreHorizontally = true;
}

// Without a group, a column's title fills the full height of the title rows. Neighbouring columns
// form one group when their group pointers are equal; the text itself is not compared.
struct RegisterColumnDesign {
  const char* title;
  double width;
  const char* group = nullptr;  // a title over several columns in the first title row
};

// A register sheet: its table number, title, unit and date cells, column titles over
// one row or, with groups, two; designed data rows; notes below them. Rows and
// columns count from 0.
struct RegisterDesign {
  const char* sheetName;
  const char* tableNumber;
  const char* title;
  int titleColumn;  // the title runs from here to the last column
  int dateColumn;   // the date cell runs from here to the last column
  std::vector<RegisterColumnDesign> columns;
  // Also fixes the number of title rows, which run from row 3 to the row before this one: 4 gives
  // one title row, 5 gives two. A design with groups needs at least 5, because the group title
  // stands above the column titles.
  int firstDataRow;
  int dataRows;
  // RegisterSheet writes both entries, so a design has to supply two.
  const char* notes[2];
};

void PutColumnTitles(Sheet& sheet, const RegisterDesign& design) {
  const CellFormat head = [] {
    CellFormat format = DesignLook(kBodyFont, 10, true, HorizontalAlign::Center, true);
    format.wrap = true;
    return format;
  }();
  // With firstDataRow 4 both are 3, a single title row; with 5 the titles take rows 3 and 4.
  const int top = 3, bottom = design.firstDataRow - 1;
  const int count = static_cast<int>(design.columns.size());
  for (int column = 0; column < count; ++column) {
    const RegisterColumnDesign& look = design.columns[column];
    sheet.columns[column].width = look.width;
    if (!look.group) {
      DesignPut(sheet, {top, column, bottom, column}, look.title, head);
      continue;
    }
    // A grouped column has its own title in the bottom row only; the rows above belong to the
    // group title.
    DesignPut(sheet, {bottom, column, bottom, column}, look.title, head);
    // The group title spans the neighbours of the same group.
    if (column > 0 && design.columns[column - 1].group == look.group) continue;
    // Reached only at a group's first column. In the print workbook's 退休 sheet that is column 7,
    // and last advances to 10, so the group title is put once over columns 7 to 10.
    int last = column;
    while (last + 1 < count && design.columns[last + 1].group == look.group) ++last;
    DesignPut(sheet, {top, column, bottom - 1, last}, look.group, head);
  }
  // A single title row is made taller, 42, to leave room for wrapped titles; two rows get 24 each.
  for (int row = top; row <= bottom; ++row) sheet.rowHeights[row] = bottom == top ? 42 : 24;
}

// Lays the sheet out from top to bottom: table number in row 0, title in row 1, unit and date in
// row 2, column titles from row 3, then the data rows and two rows of notes. The last column
// follows from the length of the column list, so adding a column widens the title, date and notes
// areas too.
Sheet RegisterSheet(const RegisterDesign& design) {
  Sheet sheet;
  sheet.name = Gbk(design.sheetName);
  const int last = static_cast<int>(design.columns.size()) - 1;
  DesignPut(sheet, {0, 0, 0, 0}, design.tableNumber, DesignLook(kBodyFont, 11, false, HorizontalAlign::Left));
  DesignPut(sheet, {1, design.titleColumn, 1, last}, design.title, DesignLook(kTitleFont, 18, true, HorizontalAlign::Center));
  sheet.rowHeights[1] = 36;
  DesignPut(sheet, {2, 0, 2, 0}, "填报单位（盖章）：", DesignLook(kBodyFont, 11, false, HorizontalAlign::Left));
  DesignPut(sheet, {2, design.dateColumn, 2, last}, "截止时间:    年12月31日", DesignLook(kBodyFont, 11, false, HorizontalAlign::Right));
  sheet.rowHeights[2] = 22;
  PutColumnTitles(sheet, design);

  CellFormat data = DesignLook(kBodyFont, 10, false, HorizontalAlign::Center, true);
  data.wrap = true;
  // The data cells get a format but no text, and the row height is set on each row, so a row
  // copied later brings its full look along.
  for (int row = design.firstDataRow; row < design.firstDataRow + design.dataRows; ++row) {
    for (int column = 0; column <= last; ++column) sheet.Cell(row, column).format = data;
    sheet.rowHeights[row] = 30;
  }
  // For firstDataRow 4 and 8 data rows this is row 12, so the notes stand in sheet rows 13 and 14.
  const int notesRow = design.firstDataRow + design.dataRows;
  for (int i = 0; i < 2; ++i) {
    CellFormat note = DesignLook(kBodyFont, 10, false, HorizontalAlign::Left);
    note.wrap = true;
    DesignPut(sheet, {notesRow + i, 0, notesRow + i, last}, design.notes[i], note);
    sheet.rowHeights[notesRow + i] = 20;
  }
  // Covers just the column title rows; the table number, title and date rows above are not
  // repeated.
  sheet.printTitles = {3, design.firstDataRow - 1};
  PrintOnA4Landscape(sheet);
  return sheet;
}

// The titles and notes are shared by the print workbook and the single register workbooks, so an
// edit here changes both.
const char* const kLxTitle = "享受副省部级单项及以上待遇离休干部登记表";
const char* const kTxTitle = "副省部级及以上退休干部登记表";
const char* const kLxNotes[2] = {
    "说明：1.时间均按年月填写，如“194510”表示1945年10月。",
    "      2.“现享受待遇及批准时间、文号”栏依次填写现享受的待遇、批准时间和批准文号。"};
const char* const kTxNotes[2] = {
    "说明：1.时间均按年月填写，如“200312”表示2003年12月。",
    "      2.“单位性质”栏填写机关、事业或企业；“是否在京”栏填写是或否。"};
// Grouped columns must all use this constant. PutColumnTitles compares pointers, and equal
// literals written separately need not share an address, which could split the group title.
const char* const kTxGroup = "退休时职务及单位情况";

// The print workbook's 离休 sheet: A to J, date I3, data rows 5 to 12.
RegisterDesign PrintLxDesign() {
  // The values follow the field order of RegisterDesign. Date column 8 is I, and first row 4 with
  // 8 rows covers indexes 4 to 11, sheet rows 5 to 12.
  return {"省部级离休干部登记表", "附表一", kLxTitle, 0, 8,
          {{"序号", 5}, {"姓名", 8}, {"性别", 5}, {"出生年月", 8}, {"参加革命工作时间", 9}, {"入党时间", 8},
           {"离休时间", 8}, {"离休时工作单位及职务", 22}, {"现享受待遇及批准时间、文号", 26}, {"是否在京", 5}},
          4, 8, {kLxNotes[0], kLxNotes[1]}};
}

// The print workbook's 退休 sheet: A to L, titles over rows 4 and 5, date J3, data rows 6 to 13.
RegisterDesign PrintTxDesign() {
  // First row 5 leaves indexes 3 and 4 for the group title and the column titles below it.
  return {"省部级退休干部登记表", "附表二", kTxTitle, 1, 9,
          {{"序号", 5}, {"姓名", 8}, {"性别", 5}, {"出生年月", 8}, {"参加工作时间", 8}, {"入党时间", 8},
           {"退休时间", 8}, {"职务", 14, kTxGroup}, {"级别", 9, kTxGroup}, {"单位名称", 20, kTxGroup},
           {"单位性质", 7, kTxGroup}, {"是否在京", 5}},
          5, 8, {kTxNotes[0], kTxNotes[1]}};
}

Sheet CoverSheet() {
  Sheet sheet;
  sheet.name = Gbk("封面");
  // Columns 5 to 8 are the wide ones because they hold the values to fill in; the labels are
  // merged over columns 0 to 4.
  for (int column = 0; column < 13; ++column) sheet.columns[column].width = column >= 5 && column <= 8 ? 12 : 5;
  sheet.defaultRowHeight = 20;
  DesignPut(sheet, {4, 0, 4, 12}, "2 0 1 4 年离（退）休干部统计表", DesignLook(kTitleFont, 26, true, HorizontalAlign::Center));
  sheet.rowHeights[4] = 48;
  const char* const labels[] = {" 填报单位：", "负 责 人：", "填 表 人：    ", "报出时间：", "联系电话："};
  CellFormat value = DesignLook(kBodyFont, 16, false, HorizontalAlign::Center);
  // The bottom border gives the empty value cells a line to write on.
  value.borders.bottom = 1;
  for (int i = 0; i < 5; ++i) {
    const int row = 8 + i;
    DesignPut(sheet, {row, 0, row, 4}, labels[i], DesignLook(kBodyFont, 16, false, HorizontalAlign::Right));
    DesignPut(sheet, {row, 5, row, 8}, "", value);
    sheet.rowHeights[row] = 32;
  }
  const CellFormat aside = DesignLook(kBodyFont, 14, false, HorizontalAlign::Left);
  // These remarks belong to the first three labels, in rows 8 to 10. Reordering the labels means
  // moving the remarks as well.
  DesignPut(sheet, {8, 9, 8, 9}, "（盖章）", aside);
  DesignPut(sheet, {9, 9, 9, 9}, "（签字）", aside);
  DesignPut(sheet, {10, 9, 10, 9}, "（签字）", aside);
  DesignPut(sheet, {15, 0, 15, 12}, "离退休干部工作主管部门制", DesignLook(kBodyFont, 16, false, HorizontalAlign::Center));
  DesignPut(sheet, {16, 0, 16, 12}, "    年9月", DesignLook(kBodyFont, 16, false, HorizontalAlign::Center));
  sheet.rowHeights[15] = sheet.rowHeights[16] = 28;
  PrintOnA4Landscape(sheet);
  return sheet;
}

}  // namespace

platform::Workbook PrintTemplateWorkbook() {
  platform::Workbook book;
  book.sheets = {CoverSheet(), RegisterSheet(PrintLxDesign()), RegisterSheet(PrintTxDesign())};
  return book;
}

// A to K with 填报单位 in B, date J3, data rows 5 to 13.
platform::Workbook LxRegisterTemplateWorkbook() {
  // The extra 填报单位 column shifts the later ones by one compared with the print sheet, so the date
  // starts at 9 instead of 8. Data rows are indexes 4 to 12.
  const RegisterDesign design{
      "省部级离休干部登记表", "附表一", kLxTitle, 0, 9,
      {{"序号", 5}, {"填报单位", 14}, {"姓名", 8}, {"性别", 5}, {"出生年月", 7}, {"参加革命工作时间", 9},
       {"入党时间", 7}, {"离休时间", 7}, {"离休时工作单位及职务", 18}, {"现享受待遇及批准时间、文号", 20}, {"是否在京", 5}},
      4, 9, {kLxNotes[0], kLxNotes[1]}};
  platform::Workbook book;
  book.sheets = {RegisterSheet(design)};
  return book;
}

// A to M with 填报单位 in B, titles over rows 4 and 5, date K3, data rows 6 to 14.
platform::Workbook TxRegisterTemplateWorkbook() {
  // With 填报单位 added, the group covers columns 8 to 11 and the date starts at 10, which is K. Data
  // rows are indexes 5 to 13.
  const RegisterDesign design{
      "省部级退休干部登记表", "附表二", kTxTitle, 1, 10,
      {{"序号", 5}, {"填报单位", 14}, {"姓名", 7}, {"性别", 5}, {"出生年月", 7}, {"参加工作时间", 7},
       {"入党时间", 7}, {"退休时间", 7}, {"职务", 12, kTxGroup}, {"级别", 7, kTxGroup}, {"单位名称", 15, kTxGroup},
       {"单位性质", 6, kTxGroup}, {"是否在京", 5}},
      5, 9, {kTxNotes[0], kTxNotes[1]}};
  platform::Workbook book;
  book.sheets = {RegisterSheet(design)};
  return book;
}

// Title A1 over A to H, column titles in row 2, data rows 3 to 23.
platform::Workbook AddressBookTemplateWorkbook() {
  Sheet sheet;
  sheet.name = Gbk("中直");
  // The column count is repeated below as the loop bound 8 and as the title's last column 7; a new
  // column needs all of these changed.
  const std::pair<const char*, double> columns[] = {{"序号", 6},  {"填报单位", 26}, {"规范简称", 12}, {"通报部门名称", 14},
                                                    {"负责人", 8}, {"填表人", 8},   {"联系电话", 14}, {"手机", 14}};
  DesignPut(sheet, {0, 0, 0, 7}, "XXX年离退休干部统计报表填报单位通讯录", DesignLook(kTitleFont, 16, true, HorizontalAlign::Center));
  sheet.rowHeights[0] = 32;
  CellFormat head = DesignLook(kBodyFont, 11, true, HorizontalAlign::Center, true);
  head.fill = 0xD9D9D9;
  const CellFormat data = DesignLook(kBodyFont, 10, false, HorizontalAlign::Left, true);
  for (int column = 0; column < 8; ++column) {
    sheet.columns[column].width = columns[column].second;
    DesignPut(sheet, {1, column, 1, column}, columns[column].first, head);
    // Rows 2 to 22 are the 21 data rows. The row height loop further down uses the same bounds,
    // and the two must change together.
    for (int row = 2; row <= 22; ++row) sheet.Cell(row, column).format = data;
  }
  sheet.rowHeights[1] = 24;
  for (int row = 2; row <= 22; ++row) sheet.rowHeights[row] = 20;
  // Unlike on the register sheets, the main title in row 0 repeats together with the column
  // titles.
  sheet.printTitles = {0, 1};
  PrintOnA4Landscape(sheet);
  platform::Workbook book;
  book.sheets = {sheet};
  return book;
}

}  // namespace tools::cover_register

#pragma once
// The sheet writer of the workbook export: one sub-table of one unit, as the entry
// form laid it out, becomes one sheet: the title over the whole width, the unit line,
// the column heads and row stubs cut from their box-drawn lines into merged, framed
// cells, the figures as numbers, and the notes below them.
//
// Sheet geometry (rows and columns counted from 1 as a spreadsheet shows them): n stub
// columns, then one column per grid column; row 1 the title, row 2 the unit, rows 3 to
// H - 1 the column heads, grid row r (from 0) in row H + r, where H is 3 and one more
// for every head line that becomes a head row (the first rule under the names, the
// top rule and the rule under the head have none).

#include <optional>
#include <string>
#include <vector>

#include "platform/documents/Workbook.h"
#include "stats/TextGrid.h"

namespace stats {

// What the writer takes from the entry form after its layout.
struct ExcelSheetSource {
  int number = 0;              // 编号 of the sub-table
  std::string title;           // 表名
  std::string unit;            // the unit's name as the unit line shows it
  std::string leftHead;        // the left-hand head (Label1)
  std::string headText;        // Tdatawh.headText
  std::string stubText;        // Tdatawh.stubText
  std::vector<int> columnWidths;  // the grid's columns in pixels
  TextGrid cells;              // the grid's cells
  bool rowQuery = false;       // the query by row: its "单位" head has no second line among the stubs
  std::string notes;           // the notes under the figures; none when empty
};

platform::Sheet WriteExcelSheet(const ExcelSheetSource& source);

// The notes of a sub-table as the export shows them, filled as the printed page fills
// them (TakeFilledNotes): every placeholder takes the next appendix cell (normalised;
// five blanks for an empty one); then the remark after a CR LF when there is one.
// Empty when `notes` is.
std::string ExcelNotes(const std::string& notes, const std::vector<std::string>& appendix,
                       const std::string& remark);

// The sheet width of a grid column `pixels` wide; never below 0.
int ExcelColumnWidth(int pixels);

// A figure in a cell: a text that is a number is written as that number.
void SetExcelFigure(platform::SheetCell& cell, const std::string& text);

}  // namespace stats

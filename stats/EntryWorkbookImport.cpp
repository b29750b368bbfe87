/*
 * Fills the entry grid from a chosen workbook; both ways of failing return before the first cell
 * is written.
 */
#include "stats/EntryWorkbookImport.h"

#include "platform/text/Gbk.h"
#include "stats/WorkbookChoice.h"

namespace stats {

bool ImportEntryWorkbook(TextGrid& grid) {
  static const std::string kFilter = platform::Gbk("Excel 文件(*.XLS)|*.XLS");
  const std::optional<std::string> file = ChooseXlsWorkbook(kFilter);
  if (!file) return false;
  const std::optional<platform::XlsSheet> sheet = platform::ReadFirstXlsSheet(*file);
  if (!sheet) return false;
  SheetIntoGrid(*sheet, grid);
  return true;
}

// The grid counts from 0 and takes the column first, the sheet from 1 and the row first.
void SheetIntoGrid(const platform::XlsSheet& sheet, TextGrid& grid) {
  for (int row = 0; row < grid.RowCount(); ++row)
    for (int column = 0; column < grid.ColCount(); ++column) grid.Cells(column, row) = sheet.Cell(row + 1, column + 1);
}

}  // namespace stats

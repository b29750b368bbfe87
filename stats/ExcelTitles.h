#pragma once
// ExcelTitles: the sub-table titles of an Excel workbook (.xls), one per worksheet
// that has one, with the label that goes into the sub-table's column heads. The whole
// workbook is read before anything is stored, so a workbook that cannot be read
// changes nothing.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace stats {

struct SheetTitle {
  std::string title;  // GBK, every blank removed
  std::string label;  // GBK: "第…表" from below the title, or the sheet's name
  bool operator==(const SheetTitle&) const = default;
};

// A worksheet's cells as texts (GBK), 1-based row and column; empty outside the sheet.
using SheetCells = std::function<std::string(int row, int column)>;

// The title of one worksheet: the first cell of rows 1 to 3, columns 1 to 10 (row by
// row) whose trimmed text is not empty; the label is the first cell of the three rows
// below it, columns 1 to 26, whose trimmed text holds "第", up to and including the
// first "表" after that "第" (all of it when there is none), else the sheet's name.
// Nothing when the sheet has no title.
std::optional<SheetTitle> SheetTitleOf(const SheetCells& cells, const std::string& sheetName);

// The titles of every worksheet in order; nothing when the file is not a workbook
// that can be read.
std::optional<std::vector<SheetTitle>> ReadExcelTitles(const std::string& winPath);

}  // namespace stats

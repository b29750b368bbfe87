#pragma once
// XlsWorkbook: an Excel workbook of the older binary kind (.xls) opened for reading
// through libfreexl: its worksheets, their names and sizes, and every cell as the text
// a spreadsheet shows for it (GBK). A workbook comes from another office: whatever
// cannot be read gives "no workbook" or "no cell", never a crash.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

class XlsWorkbook {
 public:
  // Opens the workbook at `winPath`; Opened() tells whether it could be read.
  explicit XlsWorkbook(std::string_view winPath);
  ~XlsWorkbook();
  XlsWorkbook(const XlsWorkbook&) = delete;
  XlsWorkbook& operator=(const XlsWorkbook&) = delete;

  bool Opened() const { return handle_ != nullptr; }
  int SheetCount() const { return sheetCount_; }
  // Makes sheet `index` (from 0) the one the cells come from; false when it cannot be read.
  bool SelectSheet(int index);
  // The selected sheet's name, row count and column count.
  const std::string& SheetName() const { return sheetName_; }
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  // The text of a cell of the selected sheet (1-based); empty outside the sheet,
  // nothing when the cell cannot be read.
  std::optional<std::string> Cell(int row, int column) const;

 private:
  const void* handle_ = nullptr;
  int sheetCount_ = 0;
  std::string sheetName_;
  int rows_ = 0;
  int columns_ = 0;
};

// The first worksheet of a workbook, every cell read. Only the cells holding a text
// are kept: a sheet may declare 65536 rows of 256 columns for one cell far out.
struct XlsSheet {
  int rows = 0;
  int columns = 0;
  std::map<std::pair<int, int>, std::string> cells;  // (row, column) -> text
  // 1-based; empty outside the sheet and where the sheet has nothing.
  const std::string& Cell(int row, int column) const;
};

// Nothing when the file is not a workbook that can be read or has no worksheet.
std::optional<XlsSheet> ReadFirstXlsSheet(std::string_view winPath);

}  // namespace platform

/*
 * Reads old binary workbooks through libfreexl, holding one library handle for the life of an
 * XlsWorkbook. The constructor opens the file, SelectSheet makes one sheet active and records its
 * name and size, and Cell checks each request against that size before asking the library.
 * ReadFirstXlsSheet runs this sequence for the first sheet and copies its texts into an XlsSheet,
 * which no longer needs the handle.
 */
#include "platform/documents/XlsWorkbook.h"

#include <freexl.h>


#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"
#include "platform/text/NumberText.h"

namespace platform {
namespace {

// A cell's value as the text a spreadsheet shows for it.
std::string CellText(const FreeXL_CellValue& cell) {
  switch (cell.type) {
    case FREEXL_CELL_INT:
      return std::to_string(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
      // As the spreadsheet shows it: 15 significant digits, not the binary value's
      // every digit (0.1 + 0.2 is 0.3).
      return PlainFloatText(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
      return cell.value.text_value ? Utf8ToGbk(cell.value.text_value) : std::string();
    default:
      return {};
  }
}

}  // namespace

XlsWorkbook::XlsWorkbook(std::string_view winPath) {
  const void* raw = nullptr;
  const int opened = freexl_open(WinPathToLinux(winPath).c_str(), &raw);
  if (opened != FREEXL_OK || !raw) {
    // A handle given despite the failure is released here, since handle_ stays null and the
    // destructor would skip it.
    if (raw) freexl_close(raw);
    return;
  }
  unsigned int sheets = 0;
  if (freexl_get_info(raw, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) {
    freexl_close(raw);
    return;
  }
  handle_ = raw;
  sheetCount_ = static_cast<int>(sheets);
}

XlsWorkbook::~XlsWorkbook() {
  if (handle_) freexl_close(handle_);
}

bool XlsWorkbook::SelectSheet(int index) {
  // Cleared before the checks, so after a failed selection the size is 0 by 0 and Cell gives empty
  // text.
  rows_ = columns_ = 0;
  sheetName_.clear();
  if (!handle_ || index < 0 || index >= sheetCount_) return false;
  const auto sheet = static_cast<unsigned short>(index);
  const char* name = nullptr;
  unsigned int rows = 0;
  unsigned short columns = 0;
  // The sheet is made active first, because the library measures and reads whichever one is
  // active.
  if (freexl_select_active_worksheet(handle_, sheet) != FREEXL_OK ||
      freexl_get_worksheet_name(handle_, sheet, &name) != FREEXL_OK ||
      freexl_worksheet_dimensions(handle_, &rows, &columns) != FREEXL_OK)
    return false;
  sheetName_ = name ? Utf8ToGbk(name) : std::string();
  rows_ = static_cast<int>(rows);
  columns_ = columns;
  return true;
}

std::optional<std::string> XlsWorkbook::Cell(int row, int column) const {
  // Places count from 1 here and from 0 in the library: Cell(1, 1) reads its cell (0, 0).
  if (!handle_ || row < 1 || column < 1 || row > rows_ || column > columns_) return std::string();
  FreeXL_CellValue cell{};
  if (freexl_get_cell_value(handle_, static_cast<unsigned>(row - 1), static_cast<unsigned short>(column - 1), &cell) !=
      FREEXL_OK)
    return std::nullopt;
  return CellText(cell);
}

const std::string& XlsSheet::Cell(int row, int column) const {
  static const std::string kEmpty;
  const auto cell = cells.find({row, column});
  return cell == cells.end() ? kEmpty : cell->second;
}

std::optional<XlsSheet> ReadFirstXlsSheet(std::string_view winPath) {
  XlsWorkbook workbook(winPath);
  if (!workbook.Opened() || !workbook.SelectSheet(0)) return std::nullopt;
  XlsSheet sheet{workbook.Rows(), workbook.Columns(), {}};
  for (int row = 1; row <= sheet.rows; ++row)
    for (int column = 1; column <= sheet.columns; ++column) {
      std::optional<std::string> text = workbook.Cell(row, column);
      // One unreadable cell gives up the whole sheet; an empty one is merely not stored.
      if (!text) return std::nullopt;
      if (!text->empty()) sheet.cells.emplace(std::make_pair(row, column), std::move(*text));
    }
  return sheet;
}

}  // namespace platform

#include "stats/ExcelTitles.h"

#include <freexl.h>

#include <charconv>
#include <memory>

#include "platform/Gbk.h"
#include "platform/WinPath.h"
#include "stats/GbkFind.h"

namespace stats {
namespace {

// A cell's value as the text a spreadsheet shows for it.
std::string CellText(const FreeXL_CellValue& cell) {
  char buffer[64];
  switch (cell.type) {
    case FREEXL_CELL_INT:
      return std::to_string(cell.value.int_value);
    case FREEXL_CELL_DOUBLE: {
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, cell.value.double_value);
      return std::string(buffer, result.ptr);
    }
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
      return cell.value.text_value ? platform::Utf8ToGbk(cell.value.text_value) : std::string();
    default:
      return {};
  }
}

std::string WithoutBlanks(std::string_view text) {
  std::string result;
  for (char c : text)
    if (c != ' ') result += c;
  return result;
}

struct WorkbookCloser {
  void operator()(const void* handle) const { freexl_close(handle); }
};

}  // namespace

std::optional<SheetTitle> SheetTitleOf(const SheetCells& cells, const std::string& sheetName) {
  static const std::string kOrdinal = platform::Gbk("第");
  static const std::string kTable = platform::Gbk("表");
  std::string title;
  int titleRow = 4;
  for (int row = 1; row <= 3 && title.empty(); ++row)
    for (int column = 1; column <= 10; ++column) {
      const std::string text(platform::TrimText(cells(row, column)));
      if (text.empty()) continue;
      title = text;
      titleRow = row;
      break;
    }
  if (title.empty()) return std::nullopt;
  SheetTitle result{WithoutBlanks(title), sheetName};
  for (int row = titleRow + 1; row <= titleRow + 3; ++row)
    for (int column = 1; column <= 26; ++column) {
      const std::string text(platform::TrimText(cells(row, column)));
      const size_t ordinal = GbkFind(text, kOrdinal);
      if (ordinal == std::string::npos) continue;
      const size_t table = GbkFind(text, kTable, ordinal + kOrdinal.size());
      result.label = table == std::string::npos ? text : text.substr(0, table + kTable.size());
      return result;
    }
  return result;
}

std::optional<std::vector<SheetTitle>> ReadExcelTitles(const std::string& winPath) {
  const void* raw = nullptr;
  const int opened = freexl_open(platform::WinPathToLinux(winPath).c_str(), &raw);
  std::unique_ptr<const void, WorkbookCloser> workbook(raw);
  if (opened != FREEXL_OK || !raw) return std::nullopt;
  unsigned int sheetCount = 0;
  if (freexl_get_info(raw, FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK) return std::nullopt;
  std::vector<SheetTitle> titles;
  for (unsigned int sheet = 0; sheet < sheetCount; ++sheet) {
    const char* name = nullptr;
    if (freexl_select_active_worksheet(raw, static_cast<unsigned short>(sheet)) != FREEXL_OK ||
        freexl_get_worksheet_name(raw, static_cast<unsigned short>(sheet), &name) != FREEXL_OK)
      return std::nullopt;
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(raw, &rows, &columns) != FREEXL_OK) return std::nullopt;
    bool failed = false;
    const SheetCells cells = [&](int row, int column) -> std::string {
      if (static_cast<unsigned>(row) > rows || column > columns) return {};
      FreeXL_CellValue cell{};
      if (freexl_get_cell_value(raw, static_cast<unsigned>(row - 1), static_cast<unsigned short>(column - 1), &cell) !=
          FREEXL_OK) {
        failed = true;
        return {};
      }
      return CellText(cell);
    };
    std::optional<SheetTitle> title = SheetTitleOf(cells, name ? platform::Utf8ToGbk(name) : std::string());
    if (failed) return std::nullopt;
    if (title) titles.push_back(std::move(*title));
  }
  return titles;
}

}  // namespace stats

/*
 * Finds a title and a label in each worksheet by scanning a small block of cells from the top.
 * SheetTitleOf sees the sheet only through a cell-reading function, which ReadExcelTitles supplies
 * from the open workbook. A failure at any sheet discards the titles already gathered, so a caller
 * gets the whole list or nothing.
 */
#include "stats/ExcelTitles.h"

#include "platform/documents/XlsWorkbook.h"
#include "platform/text/Gbk.h"
#include "platform/text/GbkFind.h"

namespace stats {
namespace {

std::string WithoutBlanks(std::string_view text) {
  std::string result;
  for (char c : text)
    if (c != ' ') result += c;
  return result;
}

}  // namespace

std::optional<SheetTitle> SheetTitleOf(const SheetCells& cells, const std::string& sheetName) {
  static const std::string kOrdinal = platform::Gbk("第");
  static const std::string kTable = platform::Gbk("表");
  std::string title;
  int titleRow = 4;
  // The break leaves only the column loop; the title test in this condition ends the row loop.
  for (int row = 1; row <= 3 && title.empty(); ++row)
    for (int column = 1; column <= 10; ++column) {
      const std::string text(platform::TrimText(cells(row, column)));
      if (text.empty()) continue;
      title = text;
      titleRow = row;
      break;
    }
  if (title.empty()) return std::nullopt;
  // The label starts as the sheet's name and is replaced only if a cell with "第" turns up.
  SheetTitle result{WithoutBlanks(title), sheetName};
  for (int row = titleRow + 1; row <= titleRow + 3; ++row)
    for (int column = 1; column <= 26; ++column) {
      const std::string text(platform::TrimText(cells(row, column)));
      const size_t ordinal = platform::GbkFind(text, kOrdinal);
      if (ordinal == std::string::npos) continue;
      const size_t table = platform::GbkFind(text, kTable, ordinal + kOrdinal.size());
      // Text before "第" stays in the label, since the cut is made only after "表".
      result.label = table == std::string::npos ? text : text.substr(0, table + kTable.size());
      return result;
    }
  return result;
}

std::optional<std::vector<SheetTitle>> ReadExcelTitles(const std::string& winPath) {
  platform::XlsWorkbook workbook(winPath);
  if (!workbook.Opened()) return std::nullopt;
  std::vector<SheetTitle> titles;
  for (int sheet = 0; sheet < workbook.SheetCount(); ++sheet) {
    if (!workbook.SelectSheet(sheet)) return std::nullopt;
    // The cell function can return only text, so a failed read passes as an empty cell and is
    // remembered here. The flag must be tested before the title is used, or an unreadable cell
    // would count as blank.
    bool failed = false;
    const SheetCells cells = [&](int row, int column) -> std::string {
      std::optional<std::string> text = workbook.Cell(row, column);
      if (!text) failed = true;
      return text ? std::move(*text) : std::string();
    };
    std::optional<SheetTitle> title = SheetTitleOf(cells, workbook.SheetName());
    if (failed) return std::nullopt;
    if (title) titles.push_back(std::move(*title));
  }
  return titles;
}

}  // namespace stats

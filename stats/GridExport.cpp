/*
 * Turns the texts of a grid into an in-memory sheet or document table. Both functions walk the
 * cells row by row and return the result by value; nothing is written to disk here.
 */
#include "stats/GridExport.h"

#include "stats/ExcelSheetWriter.h"

namespace stats {
namespace {

// A screen pixel is 15 twentieths of a point at 96 pixels to the inch.
constexpr int kTwipsPerPixel = 15;

}  // namespace

platform::Sheet GridSheet(const TextGrid& cells, const std::vector<int>& columnPixels, const std::string& name) {
  platform::Sheet sheet;
  sheet.name = name;
  for (size_t c = 0; c < columnPixels.size(); ++c)
    sheet.columns[static_cast<int>(c)].width = ExcelColumnWidth(columnPixels[c]);
  // Empty cells are skipped, so the sheet gets no entry for them.
  for (int r = 0; r < cells.RowCount(); ++r)
    for (int c = 0; c < cells.ColCount(); ++c)
      if (!cells.Cells(c, r).empty()) SetExcelFigure(sheet.Cell(r, c), cells.Cells(c, r));
  return sheet;
}

platform::DocxTable GridDocument(const TextGrid& cells, const std::vector<int>& columnPixels) {
  platform::DocxTable table;
  // A column 100 pixels wide becomes 1500 twips.
  for (int pixels : columnPixels) table.columnWidths.push_back(pixels * kTwipsPerPixel);
  for (int r = 0; r < cells.RowCount(); ++r) {
    std::vector<std::string>& row = table.rows.emplace_back();
    // Empty texts are added too, because a cell's place in the row is its column.
    for (int c = 0; c < cells.ColCount(); ++c) row.push_back(cells.Cells(c, r));
  }
  return table;
}

}  // namespace stats

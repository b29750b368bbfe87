/*
 * Turns the grids and the remark into the stored texts and back. Encoding walks the defined size,
 * not the grid's, and normalises each cell; decoding empties the grids, then lets the scan
 * functions place the cells they find. The first marker in the table text divides cells from
 * remark for both directions.
 */
#include "stats/SubTableText.h"

#include "stats/CellText.h"

namespace stats {

const std::string_view kRemarkMarker("\xFF\xFE", 2);

namespace {

// The last cell gets its comma too, because the scan takes a cell only when a comma ends it: 5,
// empty and 7 become "5,,7,".
std::string EncodeAppendix(const TextGrid& appendixGrid, int appendixColumns) {
  std::string text;
  for (int c = 0; c < appendixColumns; ++c) text += mytrim(appendixGrid.CellOrEmpty(c, 1)) + ",";
  return text;
}

// The rows of cells; `anyCell` tells whether a cell is not empty.
std::string EncodeCells(const TextGrid& tableGrid, const SubTableSize& size, bool& anyCell) {
  std::string text;
  anyCell = false;
  for (int r = 0; r < size.rows; ++r) {
    for (int c = 0; c < size.columns; ++c) {
      const std::string cell = mytrim(tableGrid.CellOrEmpty(c, r));
      anyCell = anyCell || !cell.empty();
      // The comma goes between cells and the semicolon closes the row, so a 2 by 2 table holding
      // 1, 2, 3 and an empty cell becomes "1,2;3,;".
      if (c > 0) text += ',';
      text += cell;
    }
    text += ';';
  }
  return text;
}

void ResetGrids(const SubTableSize& size, TextGrid& tableGrid, TextGrid& appendixGrid) {
  tableGrid.Resize(size.columns, size.rows);
  // Cleared because the scans visit only cells present in the text; a short text would otherwise
  // leave the previous unit's values standing.
  tableGrid.Clear();
  appendixGrid.Resize(size.appendixColumns, 2);
  appendixGrid.Clear();
  for (int c = 0; c < size.appendixColumns; ++c) appendixGrid.Cells(c, 0) = "    " + std::to_string(c + 1);
}

}  // namespace

// Without a marker find gives npos, and substr then returns the whole text.
std::string_view StoredCells(std::string_view tableText) { return tableText.substr(0, tableText.find(kRemarkMarker)); }

SubTableTexts EncodeSubTable(const TextGrid& tableGrid, const TextGrid& appendixGrid, const std::string& remark,
                             const SubTableSize& size) {
  SubTableTexts texts;
  bool anyCell = false;
  const std::string cells = EncodeCells(tableGrid, size, anyCell);
  const std::string remarkPart = remark.empty() ? std::string() : std::string(kRemarkMarker) + remark;
  // When no cell is filled the separators are dropped as well, so the text starts with the marker
  // even if the remark is empty.
  texts.table = anyCell ? cells + remarkPart : std::string(kRemarkMarker) + remark;
  texts.status = anyCell ? 9 : 0;
  if (size.appendixColumns > 0) texts.appendix = EncodeAppendix(appendixGrid, size.appendixColumns);
  return texts;
}

void DecodeSubTable(std::string_view tableText, std::string_view appendixText, const SubTableSize& size,
                    TextGrid& tableGrid, TextGrid& appendixGrid, std::string& remark) {
  ResetGrids(size, tableGrid, appendixGrid);
  ScanStoredAppendix(appendixText, size.appendixColumns,
                     [&](int column, std::string_view cell) { appendixGrid.Cells(column, 1) = mytrim(cell); });
  ScanStoredCells(StoredCells(tableText), size.rows, size.columns,
                  [&](int column, int row, std::string_view cell) { tableGrid.Cells(column, row) = mytrim(cell); });
  const size_t marker = tableText.find(kRemarkMarker);
  // Everything after the first marker is remark, further marker bytes included.
  remark = marker == std::string_view::npos ? std::string() : std::string(tableText.substr(marker + kRemarkMarker.size()));
}

}  // namespace stats

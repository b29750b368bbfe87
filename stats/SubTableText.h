#pragma once
// The texts a unit's sub-table is stored as in the data table, and back:
//  - the table text (表N): every row's cells joined by "," and closed by ";",
//    followed by the bytes FF FE and the remark when there is a remark; a table
//    without any cell is FF FE and the remark alone (so an empty one is exactly FF FE);
//  - the appendix text (附表N): every appendix cell followed by ",".
// Cells are stored normalised (mytrim). The dimensions come from the sub-table's
// definition, never from the texts: surplus cells and rows are dropped on load,
// missing ones stay empty.

#include <string>
#include <string_view>

#include "stats/SubTableGrids.h"

namespace stats {

// The marker between the cells and the remark; FF is never a GBK lead byte.
extern const std::string_view kRemarkMarker;

// The size of a sub-table as its definition gives it.
struct SubTableSize {
  int rows = 0;              // 表行数
  int columns = 0;           // 表栏数
  int appendixColumns = 0;   // 附表栏数
};

// What a save writes for one sub-table.
struct SubTableTexts {
  std::string table;     // 表N
  std::string appendix;  // 附表N (written only when the sub-table has appendix columns)
  int status = 0;        // 表N标志: 0 when every cell is empty, else 9
};

// The cells part of a table text: everything before the first FF FE.
std::string_view StoredCells(std::string_view tableText);

// Every cell a load takes from the cells part of a table text, as it stands in the text
// (not normalised), with its column and row: a "," ends a cell, a ";" ends a cell and
// its row; cells beyond `columns` or `rows` and bytes after the last separator are
// not visited.
template <typename Visit>
void ScanStoredCells(std::string_view cells, int rows, int columns, Visit&& visit) {
  int row = 0, column = 0;
  size_t start = 0;
  for (size_t end = 0; end < cells.size() && row < rows; ++end) {
    const char byte = cells[end];
    if (byte != ',' && byte != ';') continue;
    if (column < columns) visit(column, row, cells.substr(start, end - start));
    start = end + 1;
    if (byte == ',') {
      ++column;
    } else {
      ++row;
      column = 0;
    }
  }
}

// Every appendix cell a load takes from an appendix text: each "," ends a cell; cells
// beyond `columns` and bytes after the last "," are not visited.
template <typename Visit>
void ScanStoredAppendix(std::string_view text, int columns, Visit&& visit) {
  size_t start = 0;
  for (int column = 0; column < columns; ++column) {
    const size_t end = text.find(',', start);
    if (end == std::string_view::npos) return;
    visit(column, text.substr(start, end - start));
    start = end + 1;
  }
}

// Builds the texts from the table grid, row 1 of the appendix grid and the remark;
// cells beyond the grids count as empty.
SubTableTexts EncodeSubTable(const TextGrid& tableGrid, const TextGrid& appendixGrid, const std::string& remark,
                             const SubTableSize& size);

// Sizes and empties both grids (appendix row 0: four blanks and the column number
// from 1), then fills them from the stored texts and sets the remark.
void DecodeSubTable(std::string_view tableText, std::string_view appendixText, const SubTableSize& size,
                    TextGrid& tableGrid, TextGrid& appendixGrid, std::string& remark);

}  // namespace stats

#include "stats/SubTableText.h"

#include "stats/CellText.h"

namespace stats {

const std::string_view kRemarkMarker("\xFF\xFE", 2);

namespace {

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
      if (c > 0) text += ',';
      text += cell;
    }
    text += ';';
  }
  return text;
}

void ResetGrids(const SubTableSize& size, TextGrid& tableGrid, TextGrid& appendixGrid) {
  tableGrid.Resize(size.columns, size.rows);
  tableGrid.Clear();
  appendixGrid.Resize(size.appendixColumns, 2);
  appendixGrid.Clear();
  for (int c = 0; c < size.appendixColumns; ++c) appendixGrid.Cells(c, 0) = "    " + std::to_string(c + 1);
}

void DecodeAppendix(std::string_view text, TextGrid& appendixGrid) {
  std::string cell;
  int column = 0;
  for (char byte : text) {
    if (byte != ',') {
      cell += byte;
      continue;
    }
    if (column < appendixGrid.ColCount()) appendixGrid.Cells(column, 1) = mytrim(cell);
    ++column;
    cell.clear();
  }
}

void DecodeCells(std::string_view cells, TextGrid& tableGrid) {
  std::string cell;
  int row = 0, column = 0;
  const auto store = [&] {
    if (column < tableGrid.ColCount() && row < tableGrid.RowCount()) tableGrid.Cells(column, row) = mytrim(cell);
    cell.clear();
  };
  for (char byte : cells) {
    if (byte == ',') {
      store();
      ++column;
    } else if (byte == ';') {
      store();
      ++row;
      column = 0;
    } else {
      cell += byte;
    }
  }
}

}  // namespace

SubTableTexts EncodeSubTable(const TextGrid& tableGrid, const TextGrid& appendixGrid, const std::string& remark,
                             const SubTableSize& size) {
  SubTableTexts texts;
  bool anyCell = false;
  const std::string cells = EncodeCells(tableGrid, size, anyCell);
  const std::string remarkPart = remark.empty() ? std::string() : std::string(kRemarkMarker) + remark;
  texts.table = anyCell ? cells + remarkPart : std::string(kRemarkMarker) + remark;
  texts.status = anyCell ? 9 : 0;
  if (size.appendixColumns > 0) texts.appendix = EncodeAppendix(appendixGrid, size.appendixColumns);
  return texts;
}

void DecodeSubTable(std::string_view tableText, std::string_view appendixText, const SubTableSize& size,
                    TextGrid& tableGrid, TextGrid& appendixGrid, std::string& remark) {
  ResetGrids(size, tableGrid, appendixGrid);
  if (size.appendixColumns > 0) DecodeAppendix(appendixText, appendixGrid);
  const size_t marker = tableText.find(kRemarkMarker);
  DecodeCells(tableText.substr(0, marker), tableGrid);
  remark = marker == std::string_view::npos ? std::string() : std::string(tableText.substr(marker + kRemarkMarker.size()));
}

}  // namespace stats

/*
 * Edits one table in the body of a document that it does not own. Table-wide settings are written
 * into the cells that exist at the time, and AddRow hands them on by copying the last row. An
 * empty cell keeps its font in the paragraph mark, where SetCellText finds it when text arrives.
 * The cell functions work on a single cell, and the text has to be set before the formats, since
 * it rebuilds the paragraphs.
 */
#include "tools/compare/WordTable.h"

#include <stdexcept>
#include <utility>

#include "tools/compare/WordValues.h"

namespace tools::compare {

using platform::DocxCell;
using platform::DocxParagraph;
using platform::DocxRunFormat;

namespace {

// Calls `change` on every run format and paragraph mark of the cell.
template <typename Change>
void ChangeCellFormat(DocxCell& cell, Change change) {
  for (DocxParagraph& paragraph : cell.paragraphs) {
    for (platform::DocxRun& run : paragraph.runs) {
      // A run without a format of its own gets a default one first, so that there is something to
      // change.
      if (!run.format) run.format = DocxRunFormat{};
      change(*run.format);
    }
    // The mark is changed too, because it is the only place where an empty paragraph can hold a
    // character format.
    if (!paragraph.markFormat) paragraph.markFormat = DocxRunFormat{};
    change(*paragraph.markFormat);
  }
}

// Alignment, spacing and mark format are stored in paragraphs, so on a cell without one those
// settings would be lost.
void EnsureParagraph(DocxCell& cell) {
  if (cell.paragraphs.empty()) cell.paragraphs.emplace_back();
}

template <typename Change>
void ForEachTableCell(platform::DocxFormattedTable& table, Change change) {
  for (auto& row : table.rows)
    for (DocxCell& cell : row) change(cell);
}

}  // namespace

// Looks the table up by its index on every call, so no reference is kept that a growing body could
// invalidate. std::get throws if the element at that index is not a table.
platform::DocxFormattedTable& WordTable::Table() {
  return std::get<platform::DocxFormattedTable>(document_->body[index_]);
}

void WordTable::SetCellsVerticalAlignment(int wordValue) {
  const auto alignment = wordValue == 1   ? platform::DocxVerticalAlignment::Center
                         : wordValue == 3 ? platform::DocxVerticalAlignment::Bottom
                                          : platform::DocxVerticalAlignment::Top;
  ForEachTableCell(Table(), [&](DocxCell& cell) { cell.verticalAlignment = alignment; });
}

void WordTable::SetFont(const std::string& gbkName, int points, bool bold) {
  ForEachTableCell(Table(), [&](DocxCell& cell) {
    EnsureParagraph(cell);
    ChangeCellFormat(cell, [&](DocxRunFormat& format) {
      SetFontName(format, gbkName);
      // The document stores half points: 15 points become 30.
      format.halfPoints = points * 2;
      format.bold = bold;
    });
  });
}

void WordTable::SetParagraphAlignment(int wordAlignment) {
  ForEachTableCell(Table(), [&](DocxCell& cell) { SetCellAlignment(cell, wordAlignment); });
}

void WordTable::SetLineSpacingExactly(double points) {
  ForEachTableCell(Table(), [&](DocxCell& cell) {
    EnsureParagraph(cell);
    for (DocxParagraph& paragraph : cell.paragraphs) paragraph.exactLineSpacingPt = points;
  });
}

void WordTable::SetColumnWidth(int column, double points) {
  auto& widths = Table().columnWidthsPt;
  // The list of widths is not extended here; a column without an entry throws.
  if (column < 1 || static_cast<size_t>(column) > widths.size()) throw std::out_of_range("column out of range");
  widths[static_cast<size_t>(column - 1)] = points;
}

void WordTable::SetBorder(int wordBorder, int lineStyle) {
  platform::DocxBorders& borders = Table().borders;
  const bool single = lineStyle != 0;
  switch (wordBorder) {
    case -1: borders.top = single; break;
    case -2: borders.left = single; break;
    case -3: borders.bottom = single; break;
    case -4: borders.right = single; break;
    case -5: borders.insideHorizontal = single; break;
    case -6: borders.insideVertical = single; break;
    default: throw std::out_of_range("no such border");
  }
}

// Needs at least one row to copy. The copy is complete before push_back, which may move the rows,
// and it takes over the last row's number of cells and their spans as well.
void WordTable::AddRow() {
  auto& rows = Table().rows;
  std::vector<DocxCell> row = rows.back();
  // The cells keep the last row's paragraph format, not its text.
  for (DocxCell& cell : row) {
    EnsureParagraph(cell);
    // One paragraph is kept with its alignment, spacing and mark format, and just its runs are
    // removed.
    cell.paragraphs.resize(1);
    cell.paragraphs[0].runs.clear();
  }
  rows.push_back(std::move(row));
}

// The reference points into the row's vector, so it must not be used after AddRow or Merge.
DocxCell& WordTable::Cell(int row, int column) {
  auto& rows = Table().rows;
  if (row < 1 || static_cast<size_t>(row) > rows.size()) throw std::out_of_range("row out of range");
  auto& cells = rows[static_cast<size_t>(row - 1)];
  if (column < 1 || static_cast<size_t>(column) > cells.size()) throw std::out_of_range("column out of range");
  return cells[static_cast<size_t>(column - 1)];
}

void WordTable::Merge(int row, int column, int other) {
  if (other != column + 1) throw std::out_of_range("only a cell's right neighbour merges with it");
  // Both cells are looked up before anything changes, so a bad row or column throws with the table
  // untouched.
  DocxCell& right = Cell(row, other);
  DocxCell& left = Cell(row, column);
  left.span += right.span;
  // The texts of both stay, each in its own paragraph; an empty cell adds none.
  for (DocxParagraph& paragraph : right.paragraphs)
    if (!paragraph.runs.empty()) left.paragraphs.push_back(std::move(paragraph));
  auto& cells = Table().rows[static_cast<size_t>(row - 1)];
  // Erased last, because right refers to this cell until its text has been moved. In a row of
  // seven cells, merging 1 and 2 leaves six, the first with a span of 2.
  cells.erase(cells.begin() + other - 1);
}

void SetCellText(DocxCell& cell, const std::string& gbk) {
  EnsureParagraph(cell);
  // A copy, since clearing the paragraphs below destroys the original.
  DocxParagraph format = cell.paragraphs.front();
  // The new text takes the characters' format of the cell's first paragraph.
  std::optional<DocxRunFormat> characters = format.markFormat;
  // The mark's format goes first; the first run is asked only when the mark has none.
  if (!characters && !format.runs.empty()) characters = format.runs.front().format;
  format.runs.clear();
  cell.paragraphs.clear();
  // Empty text still gives one piece, so the cell is left with one empty paragraph and no run.
  for (const std::string& piece : SplitAtLineEnds(gbk)) {
    DocxParagraph& paragraph = cell.paragraphs.emplace_back(format);
    if (!piece.empty()) paragraph.runs.push_back({piece, characters, false});
  }
}

void SetCellAlignment(DocxCell& cell, int wordAlignment) {
  EnsureParagraph(cell);
  for (DocxParagraph& paragraph : cell.paragraphs) paragraph.alignment = AlignmentOf(wordAlignment);
}

// Adds no paragraph of its own: on a cell without one, this and the three setters below change
// nothing.
void SetCellFontName(DocxCell& cell, const std::string& gbk) {
  ChangeCellFormat(cell, [&](DocxRunFormat& format) { SetFontName(format, gbk); });
}

void SetCellFontSize(DocxCell& cell, int points) {
  ChangeCellFormat(cell, [&](DocxRunFormat& format) { format.halfPoints = points * 2; });
}

void SetCellBold(DocxCell& cell, bool bold) {
  ChangeCellFormat(cell, [&](DocxRunFormat& format) { format.bold = bold; });
}

void SetCellColor(DocxCell& cell, int wordColor) {
  ChangeCellFormat(cell, [&](DocxRunFormat& format) { format.color = RgbOf(wordColor); });
}

}  // namespace tools::compare

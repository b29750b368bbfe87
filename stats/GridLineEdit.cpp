/*
 * Edits the grid's texts in place by whole lines, and converts ranges to and from clipboard text.
 * The line functions share helpers that turn a line and a position into column and row, so one
 * loop serves both directions. The grid keeps its size throughout: lines shift within it and one
 * end line is overwritten or emptied.
 */
#include "stats/GridLineEdit.h"

#include <algorithm>

#include "stats/DatawhText.h"

namespace stats {
namespace {

int LineCount(const TextGrid& grid, FormulaDirection direction) {
  return direction == FormulaDirection::Rows ? grid.RowCount() : grid.ColCount();
}
int CellCount(const TextGrid& grid, FormulaDirection direction) {
  return direction == FormulaDirection::Rows ? grid.ColCount() : grid.RowCount();
}
std::string& Cell(TextGrid& grid, FormulaDirection direction, int line, int position) {
  return direction == FormulaDirection::Rows ? grid.Cells(position, line) : grid.Cells(line, position);
}

// The texts are moved, not copied, so the source line must be overwritten or emptied afterwards.
void MoveLine(TextGrid& grid, FormulaDirection direction, int from, int to) {
  for (int p = 0; p < CellCount(grid, direction); ++p)
    Cell(grid, direction, to, p) = std::move(Cell(grid, direction, from, p));
}
void EmptyLine(TextGrid& grid, FormulaDirection direction, int line) {
  for (int p = 0; p < CellCount(grid, direction); ++p) Cell(grid, direction, line, p).clear();
}

}  // namespace

bool CanInsertLine(const TextGrid& grid, FormulaDirection direction, int line) {
  return line >= 0 && line < LineCount(grid, direction) - 2;
}

bool LastLineHoldsValue(const TextGrid& grid, FormulaDirection direction) {
  const int last = LineCount(grid, direction) - 1;
  if (last < 0) return false;
  const bool rows = direction == FormulaDirection::Rows;
  for (int p = 0; p < CellCount(grid, direction); ++p)
    if (!(rows ? grid.Cells(p, last) : grid.Cells(last, p)).empty()) return true;
  return false;
}

void InsertLine(TextGrid& grid, FormulaDirection direction, int line) {
  if (!CanInsertLine(grid, direction, line)) return;
  // Runs from the bottom up so that each line moves on before it is overwritten. Inserting at 1 of
  // 5 lines moves 3 to 4, 2 to 3 and 1 to 2, then empties 1.
  for (int l = LineCount(grid, direction) - 1; l > line; --l) MoveLine(grid, direction, l - 1, l);
  EmptyLine(grid, direction, line);
}

void DeleteLine(TextGrid& grid, FormulaDirection direction, int line) {
  const int count = LineCount(grid, direction);
  if (line < 0 || line >= count) return;
  // Runs top down, the reverse of an insert. For the last line the loop does nothing and the line
  // is just emptied.
  for (int l = line; l + 1 < count; ++l) MoveLine(grid, direction, l + 1, l);
  EmptyLine(grid, direction, count - 1);
}

// In a grid of 3 columns and 2 rows, the row direction goes from column 2, row 0 to column 0, row
// 1; from column 2, row 1 it stays put.
CellPlace EnterMove(CellPlace from, FormulaDirection direction, int columns, int rows) {
  if (direction == FormulaDirection::Rows) {
    if (from.column + 1 < columns) return {from.column + 1, from.row};
    return from.row + 1 < rows ? CellPlace{0, from.row + 1} : from;
  }
  if (from.row + 1 < rows) return {from.column, from.row + 1};
  return from.column + 1 < columns ? CellPlace{from.column + 1, 0} : from;
}

std::string RangeToClipboard(const TextGrid& grid, int left, int top, int right, int bottom) {
  std::string text;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      if (c > left) text += '\t';
      text += grid.CellOrEmpty(c, r);
    }
    text += "\r\n";
  }
  return text;
}

void PasteClipboard(TextGrid& grid, const std::string& text, int column, int row) {
  std::string body = text;
  // CR LF is tried first, since a text ending in it also ends in LF and would keep a stray CR.
  // Just one line end goes, so further empty lines at the end still count.
  for (const char* end : {"\r\n", "\n"})
    if (body.ends_with(end)) {
      body.resize(body.size() - std::string(end).size());
      break;
    }
  // One CR LF left in the body makes it the separator for the whole text; a lone LF then stays
  // inside its cell.
  const std::string lineEnd = body.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  const std::vector<std::string> lines = SplitOn(body, lineEnd);
  for (size_t l = 0; l < lines.size(); ++l) {
    const std::vector<std::string> cells = SplitOn(lines[l], "\t");
    for (size_t c = 0; c < cells.size(); ++c) {
      const int col = column + static_cast<int>(c), r = row + static_cast<int>(l);
      // Only the upper bounds are tested, so the starting column and row must not be negative.
      if (col < grid.ColCount() && r < grid.RowCount()) grid.Cells(col, r) = cells[c];
    }
  }
}

}  // namespace stats

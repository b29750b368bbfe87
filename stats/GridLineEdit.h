#pragma once
// Inserting and deleting a row (or, in the column direction, a column) of the entry
// grid's cells, and moving with Enter and Tab, on the grid's texts without a widget.

#include <string>

#include "stats/LineFormula.h"
#include "stats/TextGrid.h"

namespace stats {

// Whether an insert at `line` moves anything: not on one of the last two lines.
bool CanInsertLine(const TextGrid& grid, FormulaDirection direction, int line);
// Whether the last line, which an insert pushes out, holds a value.
bool LastLineHoldsValue(const TextGrid& grid, FormulaDirection direction);
// Every line from `line` down moves one lower (the last is lost) and `line` becomes
// empty; nothing on one of the last two lines.
void InsertLine(TextGrid& grid, FormulaDirection direction, int line);
// Every line below `line` moves one up and the last becomes empty.
void DeleteLine(TextGrid& grid, FormulaDirection direction, int line);

struct CellPlace {
  int column = 0;
  int row = 0;
  bool operator==(const CellPlace&) const = default;
};

// Where Enter moves in a grid of `columns` x `rows`: in the row direction to the next
// column, from the last column to the first of the next row; in the column direction
// down, from the last row to the top of the next column; never past the last cell.
CellPlace EnterMove(CellPlace from, FormulaDirection direction, int columns, int rows);

// The cells of a range as the clipboard holds them: rows joined by CR LF, cells by tab.
std::string RangeToClipboard(const TextGrid& grid, int left, int top, int right, int bottom);
// Pastes clipboard text with its first cell at (column, row); cells outside the grid
// are dropped. A last empty line (the end of the last row) is no row.
void PasteClipboard(TextGrid& grid, const std::string& text, int column, int row);

}  // namespace stats

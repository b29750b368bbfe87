#pragma once
// Where the data cells of a comparison sheet lie, found on the current sheet of a
// book: the column of row numbers is headed by a text beginning with "编" and the row
// of column numbers starts with "甲" in column 1; the last data row and column are the
// last whose number cell holds a whole number (the text before a "=" counting, as in
// "13=1+2-12"). Each probe gives 1 when it finds nothing. Also the red mark of a cell
// that needs attention, and one item of a comma list.

#include <string>
#include <string_view>

#include "tools/compare/F1Workbook.h"

namespace tools::compare {

int FirstDataRow(const F1Workbook& book);
int FirstDataColumn(const F1Workbook& book);
int LastDataRow(const F1Workbook& book, int firstDataColumn);
int LastDataColumn(const F1Workbook& book, int firstDataRow);

// The colour of a mark: pure red (0xRRGGBB).
inline constexpr int kMarkColour = 0xFF0000;
// Selects the cell and turns its text red, keeping the rest of its format.
void MarkCell(F1Workbook& book, int row, int column);
// Whether the cell of the current sheet is marked.
bool IsMarked(const F1Workbook& book, int row, int column);

// Item n (from 0) of the text split at "," as table texts are split; "" past the end.
std::string CommaItem(std::string_view text, int n);

}  // namespace tools::compare

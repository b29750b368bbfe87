#pragma once
// Row and column formulas of the entry grid: "=1+2" typed into a row makes that row
// the cell-by-cell sum of rows 1 and 2, "=2...4" sums rows 2 to 4, "=5-1" subtracts,
// "=0" empties the row; in the column direction the same works on columns. Cells are
// added as exact decimals and written plain.

#include <string>
#include <string_view>
#include <vector>

#include "stats/TextGrid.h"

namespace stats {

enum class FormulaDirection { Rows, Columns };

// One term of a formula: a 1-based row (column) number and its sign.
struct FormulaTerm {
  int line = 0;
  bool minus = false;
  bool operator==(const FormulaTerm&) const = default;
};

// Whether a cell text is a formula (starts with "=").
bool IsLineFormula(std::string_view text);

// The terms of a formula (the text after "="), in order. "..." between two numbers
// stands for every number strictly between them, added; a "..." without a number on
// both sides is a "+". A digit run ended by "-" makes the next term a subtraction.
// Numbers outside 1..lineCount (and digit runs too long for a unit number) are left
// out, so a range never writes out more than the grid's lines.
std::vector<FormulaTerm> FormulaTerms(std::string_view formula, int lineCount);

enum class FormulaOutcome { Applied, Emptied, SelfReference };

// Applies the formula of the cell at (column, row) to its row (column). A formula
// naming its own row (column) changes nothing and gives SelfReference: the line is
// emptied before it is summed, so such a formula would depend on its terms' order.
FormulaOutcome ApplyLineFormula(TextGrid& grid, FormulaDirection direction, int column, int row);

// The warning for a refused self-reference (GBK).
const std::string& SelfReferenceMessage(FormulaDirection direction);

}  // namespace stats

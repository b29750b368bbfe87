#pragma once
// The texts the page renderer makes of one loaded sub-table: its heads split where
// the stubs end, the stubs' row marks, the unit's cells laid out in the column
// widths, the date and the table number of the heading line.

#include <string>
#include <vector>

#include "stats/TextGrid.h"

namespace platform {
struct Settings;
}

namespace stats {

// The head split above the stubs (left) and above the cells (right), each ending with
// the rule under the head; the bottom and blank rows the body is made with.
struct TableHeads {
  std::string left, right;
  std::string separator;  // the rule between two body rows
  std::string bottom;     // the heavy rule under the last row
  std::string blank;      // a row of column bars only
};

// Splits the lines of 宾栏 after its first at `stubWidth` bytes: the left part cut per
// line (catline1), the right part without those bytes (catline2) padded with pairs of
// blanks until its last line is as long as its first.
TableHeads SplitHeads(const std::string& heads, size_t stubWidth);
// The heads of a query as the entry form shows them (the left-hand head and the
// right-hand head, each ending with its rule): the rules made again from the text
// lines above them, the shorter head given blank lines under its top rule so that
// both end on the same line.
TableHeads QueryPrintHeads(const std::string& leftHead, const std::string& rightHead);

// The bytes of a cell in a column `pixelWidth` wide: 6 pixels a byte after 12 for the
// bars; a column narrower than that holds nothing.
int CellBytes(int pixelWidth);
// The bytes a column takes of a page line: its cell and the bar behind it.
int ColumnBytes(int pixelWidth);

// The 主栏 a sub-table without stubs prints with: the row numbers the entry form shows
// in their place (as wide as there), under the rule that closes the head, each row
// under a rule and the bottom rule last, so the figures stand under their heads as on
// the screen. `stubs` itself when it holds stubs or there are no rows.
std::string StubsOrRowNumbers(const std::string& stubs, int rows);

// For every row of the stubs (lines 1, 3, ...), whether the rule under it (lines 2,
// 4, ...) ends in "┤": the body then shows a blank row there instead of a rule.
std::vector<bool> BlankAfterRows(const std::string& stubText);
// The stubs of an analysis system: the rules ending in "┤" cut before the stubs'
// last column, closed with "┤" where they cross a column and with "│" otherwise.
std::string AnalysisStubs(const std::string& stubText);
// The byte where the second "│" from the right of `line` starts; npos without one.
size_t SecondBarFromRight(const std::string& line);

// The unit's cells: each cell normalised and padded to its column, "│" between the
// columns; rows separated by the separator (or the blank row where
// `blankAfterRows` says so) and the bottom rule last.
std::string LayOutBody(const TextGrid& grid, const std::vector<int>& columnWidths,
                       const std::vector<bool>& blankAfterRows, const TableHeads& heads);

// The date of the heading line from the first line of 宾栏: the period ("起止") or its
// end ("截止"), else the part before the first ","; without blanks. `queryForm` words
// the end date as a query print does.
std::string HeadingDate(const std::string& firstLine, const platform::Settings& settings, bool queryForm);
// The table number: the part of the first line after its first ",", or "第" and the
// number in Chinese numerals and "表".
std::string TitleNumberOf(const std::string& firstLine, int tableNumber);

}  // namespace stats

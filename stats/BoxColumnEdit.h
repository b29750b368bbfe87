#pragma once
// Widening and narrowing a box-drawn table of the definition editor by one column
// (two bytes) at the caret: every line of the block around the caret line gets a
// line piece or two blanks inserted, or loses two columns.

#include <string>
#include <utility>
#include <vector>

namespace stats {

// The block of the caret line: [first, end), from the line after the nearest line
// above the caret line that is empty or holds none of "─", "━", "│", to the line
// before the first such line from the caret line on; line 0 never belongs to it.
std::pair<int, int> BoxTableBlock(const std::vector<std::string>& lines, int caretLine);

// Inserts at the caret column (rounded down to even) of every block line: "━" between
// two heavy strokes towards each other, "─" when either neighbour has a stroke towards
// the other, else two blanks.
void WidenBoxColumn(std::vector<std::string>& lines, int caretLine, size_t caretColumn);
// Removes two columns at the caret column (rounded down to even) of every block line,
// never splitting a character.
void NarrowBoxColumn(std::vector<std::string>& lines, int caretLine, size_t caretColumn);

}  // namespace stats

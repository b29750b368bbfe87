#pragma once
// The text routines of the workbook export: column letters, and the cutting of the
// box-drawn head and stub lines into the segments that become cells. Texts are GBK
// and every position is counted in bytes, one byte per character of sheet width.

#include <string>
#include <string_view>
#include <vector>

namespace stats {

// The column letters of the 0-based column `i`: "A" ... "Z", then "AA" (26) ... "ZZ"
// (701), then three letters.
std::string ExcelColumnName(int i);

// The number of "│" in a text.
int CountBars(std::string_view text);

// The largest number of "│" in a line of `text` other than its last; `text` becomes
// the first line with that number (empty when the text has no line before its last).
int mywidth(std::string& text);

// A piece of a box-drawn line between two cuts. A line is cut at each "│" and at each
// "┌"; the piece after a "┌" has no frame line on its left. What follows the last cut
// is a piece when it is not empty.
struct BoxSegment {
  std::string text;
  bool afterCorner = false;
};
std::vector<BoxSegment> CutBoxSegments(std::string_view line);

// The last of the columns that a segment of `length` bytes starting at column `first`
// covers: the first at which the widths (each with 2 bytes for its frame line), added
// up from `first`, reach the length; at most the last column.
int CoveredColumn(int first, size_t length, const std::vector<int>& widths);

}  // namespace stats

#pragma once
// What a cell of the entry form takes: a figure its printed column shows whole (the
// page prints a longer one as "*" and its first bytes) and the workbook holds
// exactly (a number of more significant digits arrives rounded, with an exponent).
// A typed figure beyond either is refused with a message naming the limit, so that
// print and export show what the clerk typed.

#include <string>

namespace stats {

// Significant digits a workbook number keeps exactly.
inline constexpr int kWorkbookDigits = 15;

// Why `text`, typed into column `column` (counted from 0) of a grid column
// `pixelWidth` wide, cannot be kept: the message; empty when it can. A text that is
// no figure is not refused (the cell stores it empty). A width of 0 sets no printed
// limit (the appendix row, whose values go into the notes' text).
std::string FigureRefusal(const std::string& text, int column, int pixelWidth);

}  // namespace stats

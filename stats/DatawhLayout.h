#pragma once
// DatawhLayout: where the entry form puts the heads, the row stubs and the grid of one
// sub-table, computed without a window. Box-drawn labels are painted one byte per 6
// pixels and one line per 12 pixels, so two text lines match one 24-pixel grid row and
// a head line of n units meets columns of 12 x n + 12 pixels whatever the font.

#include <string>
#include <vector>

#include "stats/RowColumnQuery.h"

namespace stats {

// The `zb` fields the layout reads (GBK texts, lines joined by CR LF).
struct SubTableLook {
  int number = 0;           // 编号
  std::string title;        // 表名
  std::string heads;        // 宾栏
  std::string stubs;        // 主栏
  std::string notes;        // 注释
  int rows = 0;             // 表行数
  int columns = 0;          // 表栏数
  int appendixColumns = 0;  // 附表栏数
};

// What the form shows besides the sub-table itself.
struct LayoutSettings {
  int mode = 0;  // 0 entry, 1 query, 2 query by row, 3 query by column
  bool numberedView = false;
  bool showSupplement = true;
  int screenWidth = 1024;
  int headTop = 30;      // the bottom of the title panel
  int buttonsTop = 700;  // the top of the button panel
  QueryHeads query;      // modes 2 and 3: the texts the query built
  // The least height of the appendix block: what its text and its value row take on
  // the screen, so the values are never hidden under the buttons.
  int appendixMinHeight = 0;
};

// The appendix block above the buttons.
struct AppendixBlock {
  bool shown = false;
  std::string text;  // Label4
  int height = 0;    // the scroll box
};

struct DatawhLayout {
  static constexpr int kPixelsPerByte = 6;
  static constexpr int kPixelsPerLine = 12;
  static constexpr int kHeadCutBytes = 256;
  static constexpr int kNumberedLines = 88;
  // The places of the row numbers shown as stubs of a sub-table without its own.
  static constexpr int kRowNumberDigits = 4;

  std::string leftHead;   // Label1
  std::string rightHead;  // Label2, as shown
  std::string stubsShown; // Label3
  std::string headRule;
  std::string headText;  // what scrolling cuts the right-hand head from
  std::string stubText;  // what scrolling cuts the stubs from
  int leftHeadX = 0, rightHeadX = 0, stubsX = 0, headY = 0, stubsY = 0;
  int stubsWidth = 0;
  std::vector<int> columnWidths;
  int columnWidthSum = 0;
  int gridX = 0, gridY = 0, gridWidth = 0, gridHeight = 0;
  AppendixBlock appendix;
  bool aquaLabels = false;
};

// Lays out a sub-table in its mode (and the numbered view). The query by row puts the
// unit stubs under a "单位" head; the query by column puts the units' names and
// numbers over the grid.
DatawhLayout LayOutSubTable(const SubTableLook& table, const LayoutSettings& settings);

// The column widths read from the last head line: 12 x units + 12 at each "│" for
// the next column, 12 x units + 6 for the one after the line; columns not reached
// keep `defaultWidth`.
std::vector<int> ColumnWidthsOfHeadLine(const std::string& line, int columns, int defaultWidth = 50);

// The row numbers shown as stubs when a sub-table has none: a first line of `digits`
// blanks and "┌", then each 1-based row number in `digits` places and "│", with a
// line of blanks and "│" between rows.
std::string NumberedStubs(int rows, int digits);

// Scrolling: the right-hand head without the columns left of `firstColumn` (the
// bytes up to and including that many "┼" of the head rule), cut to 256 bytes per
// line when wider; and the stubs from the first visible row on, as many lines as a
// grid `gridHeight` pixels high shows.
std::string ScrolledHead(const DatawhLayout& layout, int firstColumn);
std::string ScrolledStubs(const DatawhLayout& layout, int firstRow, int gridHeight);

// Label heights and widths on the fixed grid.
int LinesOf(const std::string& text);
int WidestLineBytes(const std::string& text);

// The appendix block of a sub-table (modes 0 and 1 with appendix cells): shown when
// the notes hold "补充资料", "注" or "说明".
AppendixBlock AppendixBlockOf(const SubTableLook& table, bool showSupplement);

}  // namespace stats

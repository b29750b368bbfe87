#pragma once
// Workbook: a plain model of a spreadsheet workbook as the programs write and read it:
// sheets of cells with their frame lines, alignment and font, merged ranges, column
// widths and row heights, and how each sheet prints. The .xlsx writer turns it into a file and the .xlsx reader
// gives it back, so a workbook can be checked by what it holds. Texts are GBK;
// rows and columns count from 0.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The frame lines of one cell: 0 none, 1 a thin line.
struct CellBorders {
  int left = 0, right = 0, top = 0, bottom = 0;
  auto operator<=>(const CellBorders&) const = default;
};

enum class HorizontalAlign { General, Left, Center, Right };
enum class VerticalAlign { Bottom, Top, Center };

// Colours are 0xRRGGBB; kAutomaticColour is the application's own (black text, no fill).
inline constexpr int kAutomaticColour = -1;

// The font of a cell; an empty name or a zero size keeps the workbook's own.
struct CellFont {
  std::string name;
  bool bold = false;
  double size = 0;
  bool italic = false;
  int colour = kAutomaticColour;
  auto operator<=>(const CellFont&) const = default;
};

struct CellFormat {
  CellBorders borders;
  HorizontalAlign horizontal = HorizontalAlign::General;
  VerticalAlign vertical = VerticalAlign::Bottom;
  CellFont font;
  bool wrap = false;              // long texts break into lines inside the cell
  int fill = kAutomaticColour;    // a solid background colour
  auto operator<=>(const CellFormat&) const = default;
};

struct SheetCell {
  std::string text;     // what the cell shows (GBK); a number's text as written
  bool number = false;  // a numeric cell holding `value`
  double value = 0;
  CellFormat format;
};

// A rectangle of cells, its corners included.
struct CellRange {
  int firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
  bool Overlaps(const CellRange& other) const;
  bool Contains(int row, int column) const;
  auto operator<=>(const CellRange&) const = default;
};

struct SheetColumn {
  double width = -1;  // in characters; below 0 the application's default
  CellFormat format;  // what new cells of the column start with
};

// Rows printed again at the top of every page; none while firstRow is below 0.
struct PrintTitleRows {
  int firstRow = -1, lastRow = -1;
  bool Any() const { return firstRow >= 0 && lastRow >= firstRow; }
  auto operator<=>(const PrintTitleRows&) const = default;
};

enum class PageOrientation { Portrait, Landscape };

// How a sheet is laid on paper. The defaults are the spreadsheet application's own.
struct PageSetup {
  static constexpr int kPrinterPaper = 0;  // the printer's own paper
  static constexpr int kA4 = 9;            // paper numbers as spreadsheet files keep them
  int paper = kPrinterPaper;
  PageOrientation orientation = PageOrientation::Portrait;
  // Margins in inches.
  double left = 0.7, right = 0.7, top = 0.75, bottom = 0.75;
  bool centreHorizontally = false;
  int scale = 100;  // per cent, 10 to 400
  auto operator<=>(const PageSetup&) const = default;
};

class Sheet {
 public:
  std::string name;
  std::map<std::pair<int, int>, SheetCell> cells;  // by (row, column)
  std::vector<CellRange> merges;                    // never overlapping
  std::map<int, SheetColumn> columns;
  std::map<int, double> rowHeights;  // in points
  double defaultRowHeight = 0;       // in points; 0 the application's default
  bool hidden = false;               // kept in the workbook but not shown as a tab
  PrintTitleRows printTitles;
  PageSetup page;

  // The cell, made (blank, in its column's format) when it is not there yet.
  SheetCell& Cell(int row, int column);
  // The cell or nullptr.
  const SheetCell* Find(int row, int column) const;
  // Merges `range`. A file cannot hold merged ranges that overlap, so a range that
  // overlaps merged ones takes their place as the smallest range holding them all.
  void Merge(const CellRange& range);
  // The merged range holding the cell, or nullptr.
  const CellRange* MergeAt(int row, int column) const;
  // Inserts a row at `row` that is a copy of the row above it (texts, formats, height
  // and the merged ranges inside that row), as a template grows by its designed rows.
  // Cells, heights and merged ranges from `row` down move one row down; a merged range
  // across the new row grows by it; print titles follow their rows. At row 0, where
  // there is nothing above, the new row is blank.
  void InsertRowCopy(int row);
};

struct Workbook {
  std::vector<Sheet> sheets;
};

}  // namespace platform

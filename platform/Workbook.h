#pragma once
// Workbook: a plain model of a spreadsheet workbook as the programs write and read it:
// sheets of cells with their frame lines, alignment and font, merged ranges, column
// widths and row heights. The .xlsx writer turns it into a file and the .xlsx reader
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

enum class HorizontalAlign { General, Center };
enum class VerticalAlign { Bottom, Top, Center };

// The font of a cell; an empty name or a zero size keeps the workbook's own.
struct CellFont {
  std::string name;
  bool bold = false;
  double size = 0;
  auto operator<=>(const CellFont&) const = default;
};

struct CellFormat {
  CellBorders borders;
  HorizontalAlign horizontal = HorizontalAlign::General;
  VerticalAlign vertical = VerticalAlign::Bottom;
  CellFont font;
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

class Sheet {
 public:
  std::string name;
  std::map<std::pair<int, int>, SheetCell> cells;  // by (row, column)
  std::vector<CellRange> merges;                    // never overlapping
  std::map<int, SheetColumn> columns;
  std::map<int, double> rowHeights;  // in points
  double defaultRowHeight = 0;       // in points; 0 the application's default

  // The cell, made (blank, in its column's format) when it is not there yet.
  SheetCell& Cell(int row, int column);
  // The cell or nullptr.
  const SheetCell* Find(int row, int column) const;
  // Merges `range`. A file cannot hold merged ranges that overlap, so a range that
  // overlaps merged ones takes their place as the smallest range holding them all.
  void Merge(const CellRange& range);
  // The merged range holding the cell, or nullptr.
  const CellRange* MergeAt(int row, int column) const;
};

struct Workbook {
  std::vector<Sheet> sheets;
};

}  // namespace platform

#pragma once
// WorkbookPages: how one sheet of a Workbook falls onto printed pages, as a spreadsheet
// program lays it out: column widths and row heights in points, the used part of the
// sheet cut into bands of rows and of columns that fit the paper inside its margins
// (down first, then across), the print title rows repeated at the top of every page
// after the first that does not show them already, the sheet's print scale applied.
// Plain geometry, so a painter only draws what it is given.

#include <vector>

#include "platform/documents/Workbook.h"

namespace platform {

// Points (1/72 inch) of a column width in characters of the default font: a digit
// is 7 pixels at 96 pixels per inch, with 5 pixels of padding.
double ColumnWidthPoints(double characters);

struct SheetPage {
  std::vector<int> rows;  // print title rows first (when repeated), then the page's own rows
  int firstColumn = 0, lastColumn = 0;
};

class WorkbookPages {
 public:
  // `paperWidth` and `paperHeight`: the paper in points in the sheet's orientation.
  WorkbookPages(const Sheet& sheet, double paperWidth, double paperHeight);

  const std::vector<SheetPage>& Pages() const { return pages_; }
  // Size in points at 100 per cent; the painter scales by Scale().
  double ColumnWidth(int column) const;
  double RowHeight(int row) const;
  // The print scale as a factor (0.85 for 85 per cent).
  double Scale() const { return scale_; }
  // The last used row and column (-1 for an empty sheet): cells with a text or a
  // format, and merged ranges.
  int LastRow() const { return lastRow_; }
  int LastColumn() const { return lastColumn_; }

 private:
  void FindUsedRange();
  std::vector<std::pair<int, int>> ColumnBands(double width) const;
  std::vector<std::vector<int>> RowBands(double height) const;

  const Sheet& sheet_;
  double scale_ = 1;
  int lastRow_ = -1, lastColumn_ = -1;
  std::vector<SheetPage> pages_;
};

}  // namespace platform

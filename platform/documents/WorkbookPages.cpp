/*
 * Divides a sheet's used cells into printed pages. The constructor finds the last used row and
 * column, works out the room inside the margins, cuts columns and rows into bands that fit it, and
 * makes one page from each pair of bands. FindUsedRange has to run before the bands are cut,
 * because both band functions stop at the limits it sets.
 */
#include "platform/documents/WorkbookPages.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr double kPointsPerInch = 72;
constexpr double kDefaultColumnWidth = 8.43;  // characters
constexpr double kDefaultRowHeight = 15;      // points

}  // namespace

double ColumnWidthPoints(double characters) {
  if (characters <= 0) return 0;
  // The default width of 8.43 gives 59.01, rounded to 59, plus 5 is 64, times 0.75 is 48 points.
  return (std::round(characters * 7) + 5) * 0.75;
}

WorkbookPages::WorkbookPages(const Sheet& sheet, double paperWidth, double paperHeight) : sheet_(sheet) {
  // The clamp also keeps the divisions below from meeting a zero scale. A paper width of 595
  // points with margins of 0.7 inch leaves 494.2 points, which at 50 per cent holds 988.4 points
  // of the sheet.
  scale_ = std::clamp(sheet.page.scale, 10, 400) / 100.0;
  FindUsedRange();
  // A sheet with nothing to print gets no pages.
  if (lastRow_ < 0) return;
  // The room inside the margins, in the sheet's own points before scaling.
  const double width = (paperWidth - (sheet.page.left + sheet.page.right) * kPointsPerInch) / scale_;
  const double height = (paperHeight - (sheet.page.top + sheet.page.bottom) * kPointsPerInch) / scale_;
  const std::vector<std::vector<int>> rowBands = RowBands(height);
  // Pages run down all the rows of one column band before going on to the next band to the right.
  for (const auto& [first, last] : ColumnBands(width))
    for (const std::vector<int>& rows : rowBands) pages_.push_back({rows, first, last});
}

double WorkbookPages::ColumnWidth(int column) const {
  const auto known = sheet_.columns.find(column);
  // A negative width stands for the default, while a width of 0 is kept and takes no room.
  return ColumnWidthPoints(known == sheet_.columns.end() || known->second.width < 0 ? kDefaultColumnWidth
                                                                                     : known->second.width);
}

double WorkbookPages::RowHeight(int row) const {
  const auto known = sheet_.rowHeights.find(row);
  if (known != sheet_.rowHeights.end()) return known->second;
  return sheet_.defaultRowHeight > 0 ? sheet_.defaultRowHeight : kDefaultRowHeight;
}

void WorkbookPages::FindUsedRange() {
  for (const auto& [place, cell] : sheet_.cells) {
    // A blank cell counts as used once it has a format of its own, such as a frame line.
    if (cell.text.empty() && cell.format == CellFormat{}) continue;
    lastRow_ = std::max(lastRow_, place.first);
    lastColumn_ = std::max(lastColumn_, place.second);
  }
  // A merged range counts to its far corner even where its cells are not stored.
  for (const CellRange& range : sheet_.merges) {
    lastRow_ = std::max(lastRow_, range.lastRow);
    lastColumn_ = std::max(lastColumn_, range.lastColumn);
  }
}

// Fills each band from the left for as long as the next column fits: with room for 100 points and
// three columns of 48, the bands are 0 to 1 and 2 to 2.
std::vector<std::pair<int, int>> WorkbookPages::ColumnBands(double width) const {
  std::vector<std::pair<int, int>> bands;
  for (int column = 0; column <= lastColumn_;) {
    const int first = column;
    double used = 0;
    // A band holds at least one column, however wide.
    while (column <= lastColumn_ && (column == first || used + ColumnWidth(column) <= width)) used += ColumnWidth(column++);
    bands.emplace_back(first, column - 1);
  }
  return bands;
}

// With 50 points of height, rows of 15 and row 0 as title, the first page holds rows 0, 1 and 2
// and the second holds 0, 3 and 4, as the repeated title uses up part of the height.
std::vector<std::vector<int>> WorkbookPages::RowBands(double height) const {
  const PrintTitleRows& titles = sheet_.printTitles;
  std::vector<std::vector<int>> bands;
  for (int row = 0; row <= lastRow_;) {
    std::vector<int> rows;
    double used = 0;
    // The title rows head every page whose own rows start below them.
    if (!bands.empty() && titles.Any() && row > titles.lastRow) {
      for (int title = titles.firstRow; title <= titles.lastRow; ++title) {
        rows.push_back(title);
        used += RowHeight(title);
      }
    }
    // The number of title rows already placed. Comparing against it lets the first own row in
    // regardless of height, so every page advances `row` and the loop ends even when the titles
    // fill the page.
    const size_t own = rows.size();
    // A page holds at least one row of its own, however tall.
    while (row <= lastRow_ && (rows.size() == own || used + RowHeight(row) <= height)) {
      used += RowHeight(row);
      rows.push_back(row++);
    }
    bands.push_back(std::move(rows));
  }
  return bands;
}

}  // namespace platform

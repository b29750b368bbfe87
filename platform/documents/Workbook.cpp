/*
 * Keeps a sheet's cells, merged ranges, row heights and print titles consistent while they are
 * looked up and changed. Cells are stored sparsely in a map ordered by row and then column, which
 * lets a row be walked as one stretch. Merge keeps the merged ranges free of overlaps, and MergeAt
 * relies on that; InsertRowCopy shifts everything that is tied to a row number together.
 */
#include "platform/documents/Workbook.h"

#include <algorithm>
#include <map>
#include <utility>

namespace platform {

bool CellRange::Overlaps(const CellRange& other) const {
  // Both ends are inclusive: rows 0 to 1 and 1 to 2 share row 1, while 0 to 1 and 2 to 3 do not
  // meet.
  return firstRow <= other.lastRow && other.firstRow <= lastRow && firstColumn <= other.lastColumn &&
         other.firstColumn <= lastColumn;
}

bool CellRange::Contains(int row, int column) const {
  return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
}

SheetCell& Sheet::Cell(int row, int column) {
  auto [at, made] = cells.try_emplace({row, column});
  // The column's format is copied only when the cell is made, so a later change to the column
  // leaves existing cells as they are.
  if (made) {
    const auto known = columns.find(column);
    if (known != columns.end()) at->second.format = known->second.format;
  }
  return at->second;
}

const SheetCell* Sheet::Find(int row, int column) const {
  const auto at = cells.find({row, column});
  return at == cells.end() ? nullptr : &at->second;
}

void Sheet::Merge(const CellRange& range) {
  CellRange merged = range;
  // A union may reach further ranges, so look again until none overlaps.
  for (bool grew = true; grew;) {
    // Take row 1, columns 3 to 4, and row 0, columns 1 to 3, as merged. Adding rows 0 to 1,
    // columns 0 to 1, misses the first, absorbs the second and now reaches column 3, so a second
    // pass takes in the first. Each absorbed range leaves the list, so the loop ends.
    grew = false;
    for (auto it = merges.begin(); it != merges.end();) {
      if (!it->Overlaps(merged)) {
        ++it;
        continue;
      }
      merged = {std::min(merged.firstRow, it->firstRow), std::min(merged.firstColumn, it->firstColumn),
                std::max(merged.lastRow, it->lastRow), std::max(merged.lastColumn, it->lastColumn)};
      it = merges.erase(it);
      grew = true;
    }
  }
  merges.push_back(merged);
}

const CellRange* Sheet::MergeAt(int row, int column) const {
  for (const CellRange& range : merges)
    if (range.Contains(row, column)) return &range;
  // At most one range can hold the cell, so the first hit is the answer. The pointer is good until
  // `merges` changes.
  return nullptr;
}

namespace {

// A row index as it is after a row was inserted at `inserted`.
int RowAfterInsert(int row, int inserted) { return row >= inserted ? row + 1 : row; }

}  // namespace

void Sheet::InsertRowCopy(int row) {
  if (row < 0) return;
  std::map<std::pair<int, int>, SheetCell> moved;
  // Map keys cannot be changed in place, so the cells move into a new map under their shifted
  // rows.
  for (auto& [place, cell] : cells) moved.emplace(std::pair{RowAfterInsert(place.first, row), place.second}, std::move(cell));
  std::map<int, double> movedHeights;
  for (const auto& [at, height] : rowHeights) movedHeights.emplace(RowAfterInsert(at, row), height);
  std::vector<CellRange> copiedMerges;
  for (CellRange& range : merges) {
    // Tested before the range is shifted, and collected apart because adding to `merges` would
    // disturb the loop over it.
    if (range.firstRow == row - 1 && range.lastRow == row - 1) copiedMerges.push_back({row, range.firstColumn, row, range.lastColumn});
    // A range across the new row keeps its first row and grows by one.
    range.firstRow = RowAfterInsert(range.firstRow, row);
    // Inserting at row 3 turns rows 2 to 4 into 2 to 5; inserting at 2 turns them into 3 to 5.
    range.lastRow = RowAfterInsert(range.lastRow, row);
  }
  cells = std::move(moved);
  rowHeights = std::move(movedHeights);
  if (row > 0) {
    // Row `row` was vacated by the shift, so each copy finds its place free. Adding to a map keeps
    // iterators valid, and the walk stops at the first cell of the new row.
    for (auto at = cells.lower_bound({row - 1, 0}); at != cells.end() && at->first.first == row - 1; ++at)
      cells.emplace(std::pair{row, at->first.second}, at->second);
    if (const auto height = rowHeights.find(row - 1); height != rowHeights.end()) rowHeights[row] = height->second;
  }
  merges.insert(merges.end(), copiedMerges.begin(), copiedMerges.end());
  if (printTitles.Any()) {
    printTitles.firstRow = RowAfterInsert(printTitles.firstRow, row);
    printTitles.lastRow = RowAfterInsert(printTitles.lastRow, row);
  }
}

}  // namespace platform

/*
 * Keeps a sheet's cells and merged ranges: cells are made on first access, starting with their
 * column's format, and merging joins overlapping rectangles until the new one overlaps no other.
 */
#include "platform/Workbook.h"

#include <algorithm>

namespace platform {

bool CellRange::Overlaps(const CellRange& other) const {
  return firstRow <= other.lastRow && other.firstRow <= lastRow && firstColumn <= other.lastColumn &&
         other.firstColumn <= lastColumn;
}

bool CellRange::Contains(int row, int column) const {
  return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
}

SheetCell& Sheet::Cell(int row, int column) {
  auto [at, made] = cells.try_emplace({row, column});
  // Only a new cell takes the column's format; an existing one keeps its own.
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
  // With C1:D1 and B2:C3 merged, adding A1:B2 first takes in B2:C3 to become A1:C3, which now
  // reaches C1:D1 and ends as A1:D3.
  CellRange merged = range;
  // A union may reach further ranges, so look again until none overlaps.
  for (bool grew = true; grew;) {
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

// The pointer goes into the merges vector and must not be used once Merge has changed it.
const CellRange* Sheet::MergeAt(int row, int column) const {
  for (const CellRange& range : merges)
    if (range.Contains(row, column)) return &range;
  return nullptr;
}

}  // namespace platform

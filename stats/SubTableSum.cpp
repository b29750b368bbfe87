#include "stats/SubTableSum.h"


namespace stats {

SubTableSum::SubTableSum(const SubTableSize& size)
    : size_(size),
      cells_(static_cast<size_t>(size.rows) * static_cast<size_t>(size.columns)),
      appendix_(static_cast<size_t>(size.appendixColumns)) {}

void SubTableSum::Add(std::string_view tableText, std::string_view appendixText) {
  ScanStoredCells(StoredCells(tableText), size_.rows, size_.columns, [this](int column, int row, std::string_view cell) {
    cells_[static_cast<size_t>(row) * size_.columns + column].AddStored(cell);
  });
  ScanStoredAppendix(appendixText, size_.appendixColumns,
                     [this](int column, std::string_view cell) { appendix_[column].AddStored(cell); });
}

void SubTableSum::WriteInto(TextGrid& tableGrid, TextGrid& appendixGrid) const {
  for (int row = 0; row < size_.rows; ++row)
    for (int column = 0; column < size_.columns; ++column)
      tableGrid.Cells(column, row) = cells_[static_cast<size_t>(row) * size_.columns + column].Value().ToCellText();
  for (int column = 0; column < size_.appendixColumns; ++column)
    appendixGrid.Cells(column, 1) = appendix_[column].Value().ToCellText();
}

}  // namespace stats

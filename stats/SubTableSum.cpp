#include "stats/SubTableSum.h"


namespace stats {

SubTableSum::SubTableSum(const SubTableSize& size)
    : size_(size),
      cells_(static_cast<size_t>(size.rows) * static_cast<size_t>(size.columns)),
      appendix_(static_cast<size_t>(size.appendixColumns)) {}

void SubTableSum::Add(std::string_view tableText, std::string_view appendixText) {
  AddTableCells(StoredCells(tableText));
  ScanStoredAppendix(appendixText, size_.appendixColumns,
                     [this](int column, std::string_view cell) { appendix_[column].AddStored(cell); });
}

void SubTableSum::AddTableCells(std::string_view cells) {
  // The cells as ScanStoredCells visits them, each read while it is scanned: a cell of
  // the plain form is added by its digits, any other as AddStored reads it.
  constexpr size_t kPlainBytes = 18;  // after the sign
  int row = 0, column = 0;
  size_t start = 0;
  bool negative = false, point = false, plain = true;
  uint64_t digits = 0;
  int scale = 0;
  for (size_t end = 0; end < cells.size() && row < size_.rows; ++end) {
    const char byte = cells[end];
    if (byte != ',' && byte != ';') {
      if (!plain) continue;
      const size_t at = end - start;
      if (byte >= '0' && byte <= '9') {
        digits = digits * 10 + static_cast<uint64_t>(byte - '0');
        scale += point;
      } else if (byte == '-' && at == 0) {
        negative = true;
      } else if (byte == '.' && !point && at != (negative ? 1u : 0u)) {
        point = true;
      } else {
        plain = false;
      }
      continue;
    }
    if (column < size_.columns) {
      const std::string_view cell = cells.substr(start, end - start);
      const size_t restBytes = cell.size() - (negative ? 1 : 0);
      CellSum& sum = cells_[static_cast<size_t>(row) * size_.columns + column];
      if (plain && restBytes >= 1 && restBytes <= kPlainBytes) {
        const int64_t value = static_cast<int64_t>(digits);
        sum.AddPlain(cell, negative ? -value : value, scale);
      } else {
        sum.AddStored(cell);
      }
    }
    start = end + 1;
    negative = point = false;
    plain = true;
    digits = 0;
    scale = 0;
    if (byte == ',') {
      ++column;
    } else {
      ++row;
      column = 0;
    }
  }
}

void SubTableSum::WriteInto(TextGrid& tableGrid, TextGrid& appendixGrid) const {
  for (int row = 0; row < size_.rows; ++row)
    for (int column = 0; column < size_.columns; ++column)
      tableGrid.Cells(column, row) = cells_[static_cast<size_t>(row) * size_.columns + column].Value().ToCellText();
  for (int column = 0; column < size_.appendixColumns; ++column)
    appendixGrid.Cells(column, 1) = appendix_[column].Value().ToCellText();
}

}  // namespace stats

/*
 * Adds up stored cell texts straight from the record, without filling grids for each unit. Add is
 * called once per unit and feeds one running sum per cell; WriteInto then turns the sums into cell
 * texts and can be called at any point, since it changes no sum. Cells are kept in one vector, row
 * by row, so column 2 of row 1 in a table of 5 columns is entry 7.
 */
#include "stats/SubTableSum.h"


namespace stats {

SubTableSum::SubTableSum(const SubTableSize& size)
    : size_(size),
      cells_(static_cast<size_t>(size.rows) * static_cast<size_t>(size.columns)),
      appendix_(static_cast<size_t>(size.appendixColumns)) {}

void SubTableSum::Add(std::string_view tableText, std::string_view appendixText) {
  // The remark is cut off first, as commas and semicolons in it would otherwise count as cells.
  AddTableCells(StoredCells(tableText));
  ScanStoredAppendix(appendixText, size_.appendixColumns,
                     [this](int column, std::string_view cell) { appendix_[column].AddStored(cell); });
}

void SubTableSum::AddTableCells(std::string_view cells) {
  // The cells as ScanStoredCells visits them, each read while it is scanned: a cell of
  // the plain form is added by its digits, any other as AddStored reads it.
  constexpr size_t kPlainBytes = 18;  // after the sign
  const int rows = size_.rows, columns = size_.columns;
  const char* at = cells.data();
  const char* const end = at + cells.size();
  for (int row = 0, column = 0; row < rows;) {
    const char* const start = at;
    const bool negative = at < end && *at == '-';
    if (negative) ++at;
    const char* const rest = at;
    // A very long cell may wrap this value, which is defined for unsigned arithmetic and does no
    // harm: the length limit below sends such a cell to AddStored. Eighteen digits stay below
    // 10^18 and fit int64_t.
    uint64_t digits = 0;
    int scale = 0;
    bool point = false, plain = true;
    for (; at < end; ++at) {
      const char byte = *at;
      // Bytes below '0' wrap to large unsigned values, so the one comparison rejects everything
      // that is not a digit.
      const auto digit = static_cast<unsigned>(static_cast<unsigned char>(byte)) - '0';
      if (digit <= 9) {
        digits = digits * 10 + digit;
        // Counts digits after the point only: "-12.50" ends with digits 1250 and scale 2, and is
        // added as -1250.
        scale += point;
      } else if (byte == ',' || byte == ';') {
        break;
      } else if (byte == '.' && !point && at != rest) {
        // A point is plain only once and after a digit, so ".5" goes to AddStored.
        point = true;
      } else {
        plain = false;
      }
    }
    if (at == end) return;  // bytes after the last separator are no cell
    if (column < columns) {
      const std::string_view cell(start, static_cast<size_t>(at - start));
      const size_t restBytes = static_cast<size_t>(at - rest);
      CellSum& sum = cells_[static_cast<size_t>(row) * columns + column];
      // The lower bound sends an empty cell and a lone "-" to AddStored, as neither has a digit to
      // add.
      if (plain && restBytes >= 1 && restBytes <= kPlainBytes) {
        const int64_t value = static_cast<int64_t>(digits);
        sum.AddPlain(cell, negative ? -value : value, scale);
      } else {
        sum.AddStored(cell);
      }
    }
    if (*at++ == ',') {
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

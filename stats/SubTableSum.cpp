#include "stats/SubTableSum.h"

#include <cstddef>
#include <cstdint>

#include "stats/CellInSixteenBytes.h"

namespace stats {
namespace {

// The cell that starts at `start` read byte by byte: gives its length up to its
// separator, or end - start when no separator follows (then it is no cell and adds
// nothing). A cell of the plain form is added to `sum` (when given) by its digits, any
// other as AddStored reads it.
size_t ScanCellBytes(const char* const start, const char* const end, CellSum* sum) {
  constexpr size_t kPlainBytes = 18;  // after the sign
  const char* at = start;
  const bool negative = at < end && *at == '-';
  if (negative) ++at;
  const char* const rest = at;
  uint64_t digits = 0;
  int scale = 0;
  bool point = false, plain = true;
  for (; at < end; ++at) {
    const char byte = *at;
    const auto digit = static_cast<unsigned>(static_cast<unsigned char>(byte)) - '0';
    if (digit <= 9) {
      digits = digits * 10 + digit;
      scale += point;
    } else if (byte == ',' || byte == ';') {
      break;
    } else if (byte == '.' && !point && at != rest) {
      point = true;
    } else {
      plain = false;
    }
  }
  const auto length = static_cast<size_t>(at - start);
  if (at == end || sum == nullptr) return length;
  const std::string_view cell(start, length);
  const auto restBytes = static_cast<size_t>(at - rest);
  if (plain && restBytes >= 1 && restBytes <= kPlainBytes) {
    const auto value = static_cast<int64_t>(digits);
    sum->AddPlain(cell, negative ? -value : value, scale);
  } else {
    sum->AddStored(cell);
  }
  return length;
}

}  // namespace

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
  // The cells as ScanStoredCells visits them, each read while it is scanned: while 16
  // bytes remain, a cell with them at once (most cells are a few bytes); the last cells,
  // and a cell of 16 bytes or more, byte by byte.
  const int rows = size_.rows, columns = size_.columns;
  const char* at = cells.data();
  const char* const end = at + cells.size();
  CellSum* rowSums = cells_.data();
  for (int row = 0, column = 0; row < rows;) {
    CellSum* const sum = column < columns ? &rowSums[column] : nullptr;
    size_t length = 0;
#if defined(STATS_CELL_IN_SIXTEEN_BYTES)
    const CellInSixteenBytes cell = end - at >= 16 ? ReadCellInSixteenBytes(at) : CellInSixteenBytes{16};
    if (cell.length < 16) {
      length = cell.length;
      if (sum != nullptr) {
        if (cell.read) sum->AddPlain(std::string_view(at, length), cell.digits, cell.scale);
        else sum->AddStored(std::string_view(at, length));
      }
    } else
#endif
    {
      length = ScanCellBytes(at, end, sum);
      if (length == static_cast<size_t>(end - at)) return;  // bytes after the last separator are no cell
    }
    at += length;
    if (*at++ == ',') {
      ++column;
    } else {
      ++row;
      column = 0;
      rowSums += columns;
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

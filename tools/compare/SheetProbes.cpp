/*
 * Finds the bounds of a sheet's data from its header texts and number cells. The two First probes
 * scan forward for a header and step past it. The two Last probes scan back from the sheet's end
 * along the number column or row just before that start, so they take a First result as argument.
 */
#include "tools/compare/SheetProbes.h"

#include <vector>

#include "platform/text/Gbk.h"
#include "platform/text/NumberText.h"
#include "tools/common/DelimitedText.h"

namespace tools::compare {

namespace {

bool HoldsWholeNumber(const std::string& text) {
  // Without a "=" find gives npos, and substr then keeps the whole text.
  const std::string_view before = std::string_view(text).substr(0, text.find('='));
  return !platform::TrimText(before).empty() && platform::TextToInt(before).has_value();
}

}  // namespace

int FirstDataRow(const F1Workbook& book) {
  static const std::string kFirst = platform::Gbk("甲");
  const int last = book.LastRow();
  for (int row = 1; row <= last; ++row)
    if (book.TextRC(row, 1) == kFirst) return row + 1;
  return 1;
}

int FirstDataColumn(const F1Workbook& book) {
  static const std::string kNumberHead = platform::Gbk("编");
  const int last = book.LastCol();
  // Columns are the outer loop, so the leftmost match wins even when a column further right has
  // its header higher up.
  for (int column = 1; column <= last; ++column)
    for (int row = 1; row <= 10; ++row)
      if (book.TextRC(row, column).starts_with(kNumberHead)) return column + 1;
  return 1;
}

int LastDataRow(const F1Workbook& book, int firstDataColumn) {
  for (int row = book.LastRow(); row >= 1; --row)
    if (HoldsWholeNumber(book.TextRC(row, firstDataColumn - 1))) return row;
  return 1;
}

int LastDataColumn(const F1Workbook& book, int firstDataRow) {
  for (int column = book.LastCol(); column >= 1; --column)
    if (HoldsWholeNumber(book.TextRC(firstDataRow - 1, column))) return column;
  return 1;
}

void MarkCell(F1Workbook& book, int row, int column) {
  book.SetSelection(row, column, row, column);
  // The format is read from the selection just set, so that writing it back changes the colour
  // alone.
  platform::CellFormat format = book.SelectionFormat();
  format.font.colour = kMarkColour;
  book.SetSelectionFormat(format);
}

bool IsMarked(const F1Workbook& book, int row, int column) {
  const platform::SheetCell* cell = book.CellSRC(book.Sheet(), row, column);
  return cell && cell->format.font.colour == kMarkColour;
}

std::string CommaItem(std::string_view text, int n) {
  const std::vector<std::string> items = SplitDelimitedText(text, ',');
  // A negative n gives "" as well.
  return n >= 0 && static_cast<size_t>(n) < items.size() ? items[static_cast<size_t>(n)] : std::string();
}

}  // namespace tools::compare

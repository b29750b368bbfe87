/*
 * Walks the fields of one record and writes each sub-table text, cell by cell, onto the sheet
 * numbered in the field's name. FillBookFromRow picks the field and makes its sheet current before
 * WriteTableText runs, because the cell calls carry no sheet number and act on the current one.
 */
#include "tools/compare/BookFill.h"

#include <string>
#include <vector>

#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"
#include "tools/common/DelimitedText.h"
#include "tools/compare/SheetProbes.h"

namespace tools::compare {

namespace {

using platform::Gbk;

const std::string& Dash() {
  static const std::string dash = Gbk("—");
  return dash;
}

// The number after "表" of a sub-table's text field; 0 for any other field.
int SubTableNumber(const std::string& name) {
  // Builds the number digit by digit, so "表12" gives 1 × 10 + 2 = 12; a name with 标志 or with
  // anything but digits after "表" gives 0.
  static const std::string table = Gbk("表"), mark = Gbk("标志");
  if (!name.starts_with(table) || name.find(mark) != std::string::npos) return 0;
  int number = 0;
  for (size_t at = table.size(); at < name.size(); ++at) {
    if (name[at] < '0' || name[at] > '9') return 0;
    number = number * 10 + (name[at] - '0');
  }
  return number;
}

// The template's mark is known only from the cell's present text, so it is read before writing. A
// value replaces the mark, so a fill needs a book whose template texts are still in place.
void WriteCell(F1Workbook& book, int row, int column, const std::string& value) {
  const std::string current = book.TextRC(row, column);
  if (current == "-" || current == Dash()) {
    if (value.empty()) {
      book.SetTextRC(row, column, Dash());
    } else {
      book.SetTextRC(row, column, value);
      MarkCell(book, row, column);
    }
    return;
  }
  book.SetTextRC(row, column, value);
}

void WriteTableText(F1Workbook& book, int number, const std::string& text) {
  const int r0 = FirstDataRow(book), c0 = FirstDataColumn(book);
  // The first FF FE pair parts the cells from the remark; FF is no GBK byte, so no character can
  // be mistaken for it.
  const size_t marker = text.find("\xFF\xFE");
  const std::string data = marker == std::string::npos ? text : text.substr(0, marker);
  const std::string remark = marker == std::string::npos ? std::string() : text.substr(marker + 2);
  if (number == 1) book.SetTextRC(12, 1, Gbk("注: 实有数与应有数之差的原因是：") + remark);
  const std::vector<std::string> rows = SplitDelimitedText(data, ';');
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::vector<std::string> cells = SplitDelimitedText(rows[i], ',');
    for (size_t j = 0; j < cells.size(); ++j) {
      std::string value = cells[j];
      // Cleared before WriteCell, so a zero in a cell that takes no value shows the dash and is
      // not marked. Only the exact text "0" counts.
      if (value == "0" || value == "\xFF") value.clear();
      const int row = static_cast<int>(i), column = static_cast<int>(j);
      // Cell 17 of row 0 goes to row 21 in the first data column, without WriteCell's dash check.
      if (number == 2 && j >= 17)
        book.SetTextRC(21 + row, c0 + column - 17, value);
      else
        WriteCell(book, r0 + row, c0 + column, value);
    }
  }
}

void WriteBranches(F1Workbook& book, const std::string& appendix) {
  const std::string count = CommaItem(appendix, 0);
  book.SetSheet(1);
  book.SetTextRC(11, 1, Gbk("补充资料：离（退）休干部党支部共 ") + count + Gbk(" 个。"));
  if (count.empty() || count == "0") MarkCell(book, 11, 1);
}

}  // namespace

void FillBookFromRow(F1Workbook& book, platform::TDataSet& row, const std::function<void()>& onSheet) {
  static const std::string kBranches = Gbk("附表1");
  const bool empty = row.IsEmpty();
  for (int i = 0; i < row.FieldCount(); ++i) {
    platform::TField* field = row.Fields(i);
    const std::string text = empty ? std::string() : field->AsString();
    // Tested before SubTableNumber, which gives 0 for this name and would skip it.
    if (field->FieldName() == kBranches) {
      WriteBranches(book, text);
      continue;
    }
    const int number = SubTableNumber(field->FieldName());
    if (number == 0) continue;
    // Ends the whole walk, so later fields are not reached.
    if (number > book.NumSheets()) return;
    book.SetSheet(number);
    if (onSheet) onSheet();
    WriteTableText(book, number, text);
  }
}

}  // namespace tools::compare

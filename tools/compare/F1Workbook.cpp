/*
 * Keeps a workbook in memory with the view state of each sheet, and answers cell reads and writes
 * on it. book_.sheets, views_ and pending_ run in parallel, one entry per sheet, and SetBook sizes
 * them together. A number normally goes to pending_ first; the cell readers settle it into book_
 * just before they look, and Book settles all of them before the workbook is handed out whole. The
 * setters of sheet, selection and first visible cell store the new state before they call the
 * event, so a handler that asks the workbook back sees the change.
 */
#include "tools/compare/F1Workbook.h"

#include <algorithm>
#include <utility>

#include "platform/documents/XlsxReader.h"
#include "platform/documents/XlsxWriter.h"
#include "platform/text/NumberText.h"

namespace tools::compare {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One cell address ("C7", "$C$7") from `at`; `at` moves past it.
std::optional<std::pair<int, int>> ParseAddress(std::string_view text, size_t& at) {
  if (at < text.size() && text[at] == '$') ++at;
  int column = 0, letters = 0;
  // At most three letters and seven digits are taken, so neither number can overflow; a fourth
  // letter fails as a missing digit, an eighth digit is left over for ParseSelection to refuse.
  while (at < text.size() && IsLetter(text[at]) && letters < 3) {
    // Letters count from 1 to 26, made capital by clearing 0x20: "ab" gives 1, then 1 * 26 + 2 =
    // 28.
    column = column * 26 + ((text[at] & ~0x20) - 'A' + 1);
    ++at;
    ++letters;
  }
  if (letters == 0) return std::nullopt;
  if (at < text.size() && text[at] == '$') ++at;
  int row = 0, digits = 0;
  while (at < text.size() && IsDigit(text[at]) && digits < 7) {
    row = row * 10 + (text[at] - '0');
    ++at;
    ++digits;
  }
  if (digits == 0 || row == 0) return std::nullopt;
  return std::pair{row, column};
}

std::string ColumnLetters(int column) {
  std::string letters;
  // No letter stands for zero, so 1 comes off before each division: 28 gives 27 % 26 = 1, "B",
  // then 27 / 26 = 1, "A", so "AB"; 26 gives "Z" and ends there.
  for (; column > 0; column = (column - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
  return letters;
}

}  // namespace

std::optional<CellBlock> ParseSelection(std::string_view text) {
  size_t at = 0;
  const auto first = ParseAddress(text, at);
  if (!first) return std::nullopt;
  CellBlock block{first->first, first->second, first->first, first->second};
  if (at < text.size() && text[at] == ':') {
    ++at;
    const auto last = ParseAddress(text, at);
    if (!last) return std::nullopt;
    // The corners may come in either order: "D7:C9" gives rows 7 to 9 and columns 3 to 4.
    block = {std::min(first->first, last->first), std::min(first->second, last->second),
             std::max(first->first, last->first), std::max(first->second, last->second)};
  }
  // Anything left over, such as a second colon, refuses the whole text rather than selecting the
  // part that was read.
  if (at != text.size()) return std::nullopt;
  return block;
}

std::string SelectionText(const CellBlock& block) {
  std::string text = ColumnLetters(block.firstColumn) + std::to_string(block.firstRow);
  if (block.lastRow != block.firstRow || block.lastColumn != block.firstColumn)
    text += ":" + ColumnLetters(block.lastColumn) + std::to_string(block.lastRow);
  return text;
}

std::optional<double> TypedNumber(std::string_view text) {
  if (text.empty() || text.front() == ' ' || text.back() == ' ') return std::nullopt;
  // Digits, signs and points alone go on to TextToFloat, so "1e5" and "1,000" stay text.
  for (char c : text)
    if (!IsDigit(c) && c != '-' && c != '+' && c != '.') return std::nullopt;
  return platform::TextToFloat(text);
}

// There is a sheet from the start, because View and CurrentSheet index by sheet_ without a check.
F1Workbook::F1Workbook() { SetBook(platform::Workbook{{platform::Sheet{}}}); }

bool F1Workbook::Read(const std::string& winPath, std::string* error) {
  // The file is read into a book of its own, so a failure leaves the current one as it was.
  std::optional<platform::Workbook> book = platform::ReadXlsx(winPath, error);
  if (!book || book->sheets.empty()) {
    if (book && error) *error = "no sheet";
    return false;
  }
  SetBook(std::move(*book));
  return true;
}

bool F1Workbook::Write(const std::string& winPath, std::string* error) const {
  return platform::WriteXlsx(Book(), winPath, error);
}

const platform::Workbook& F1Workbook::Book() const {
  // The reference stays tied to book_: a number written after this call may be missing from it
  // until its cell is read or Book is called again.
  for (size_t i = 0; i < pending_.size(); ++i) pending_[i].SettleAll(book_.sheets[i]);
  return book_;
}

// Numbers still waiting for the old book are dropped with it, and neither event is told.
void F1Workbook::SetBook(platform::Workbook book) {
  book_ = std::move(book);
  // Comes before the two assigns, which take their size from the sheets.
  if (book_.sheets.empty()) book_.sheets.emplace_back();
  views_.assign(book_.sheets.size(), SheetView{});
  pending_.assign(book_.sheets.size(), PendingNumbers{});
  sheet_ = 1;
}

void F1Workbook::SetSheet(int sheet) {
  if (sheet < 1 || sheet > NumSheets() || sheet == sheet_) return;
  sheet_ = sheet;
  // Each sheet has its own selection, so another sheet means another current selection even though
  // none was edited.
  Tell(SelChange);
}

std::string F1Workbook::SheetName(int sheet) const {
  const platform::Sheet* found = SheetAt(sheet);
  return found ? found->name : std::string();
}

const std::vector<platform::CellRange>& F1Workbook::Merges(int sheet) const {
  // The result is a reference, so the empty list has to outlive the call.
  static const std::vector<platform::CellRange> kNone;
  const platform::Sheet* found = SheetAt(sheet);
  return found ? found->merges : kNone;
}

const platform::CellRange* F1Workbook::MergeAt(int sheet, int row, int column) const {
  const platform::Sheet* found = SheetAt(sheet);
  return found ? found->MergeAt(row, column) : nullptr;
}

double F1Workbook::ColumnWidth(int sheet, int column) const {
  const platform::Sheet* found = SheetAt(sheet);
  if (!found) return -1;
  const auto at = found->columns.find(column);
  return at != found->columns.end() ? at->second.width : -1;
}

double F1Workbook::RowHeight(int sheet, int row) const {
  const platform::Sheet* found = SheetAt(sheet);
  if (!found) return -1;
  const auto at = found->rowHeights.find(row);
  return at != found->rowHeights.end() ? at->second : -1;
}

int F1Workbook::LastRow() const {
  // The cells stand in row order, so the last one is in the last row.
  const platform::Sheet* sheet = SheetAt(sheet_);
  const int last = sheet->cells.empty() ? 0 : sheet->cells.rbegin()->first.first + 1;
  // Numbers still waiting count too; when no row waits, the pending side is -1 + 1 = 0.
  return std::max(last, pending_[static_cast<size_t>(sheet_ - 1)].LastRow() + 1);
}

int F1Workbook::LastCol() const {
  int last = pending_[static_cast<size_t>(sheet_ - 1)].LastColumn() + 1;
  // Cells are ordered by row first, so the widest one may be in any row and the whole sheet is
  // walked.
  for (const auto& [at, cell] : SheetAt(sheet_)->cells) last = std::max(last, at.second + 1);
  return last;
}

void F1Workbook::SetTopRow(int row) { SetTopLeft(row, LeftCol()); }
void F1Workbook::SetLeftCol(int column) { SetTopLeft(TopRow(), column); }

void F1Workbook::SetTopLeft(int row, int column) {
  row = std::max(row, 1);
  column = std::max(column, 1);
  // An unchanged position is not told, so a handler that sets the same cell again ends here.
  if (row == View().topRow && column == View().leftCol) return;
  View().topRow = row;
  View().leftCol = column;
  Tell(TopLeftChanged);
}

void F1Workbook::SetSelection(const std::string& text) {
  const std::optional<CellBlock> block = ParseSelection(text);
  if (!block) return;
  View().selection = *block;
  // The block has its corners ordered while the text stays as given: "D9:C7" selects C7:D9 but
  // reads back as "D9:C7".
  View().selectionText = text;
  Tell(SelChange);
}

// The caller gives the first corner before the last, counting from 1: the numbers are stored
// without a check.
void F1Workbook::SetSelection(int firstRow, int firstColumn, int lastRow, int lastColumn) {
  View().selection = {firstRow, firstColumn, lastRow, lastColumn};
  View().selectionText = SelectionText(View().selection);
  Tell(SelChange);
}

void F1Workbook::SetTextRC(int row, int column, const std::string& text) {
  // A number left waiting would become the cell at the next read and replace what is written here.
  Settle(sheet_, row, column);
  platform::Sheet* sheet = CurrentSheet();
  if (text.empty()) {
    // Looked up with find, since Cell would create a missing cell just to leave it empty.
    if (auto found = sheet->cells.find({row - 1, column - 1}); found != sheet->cells.end()) {
      found->second.text.clear();
      found->second.number = false;
      found->second.value = 0;
    }
    return;
  }
  platform::SheetCell& cell = sheet->Cell(row - 1, column - 1);
  const std::optional<double> number = TypedNumber(text);
  cell.number = number.has_value();
  cell.value = number.value_or(0);
  // A number's text is made anew from its value, not kept as typed.
  cell.text = number ? platform::PlainFloatText(*number) : text;
}

void F1Workbook::SetNumberRC(int row, int column, double value) {
  // A waiting number stands for the cell, ahead of any older content in the book, until it is
  // settled. What Fits refuses is written to the cell at once.
  if (PendingNumbers::Fits(row - 1, column - 1, value))
    pending_[static_cast<size_t>(sheet_ - 1)].Put(row - 1, column - 1, value);
  else
    WriteNumber(CurrentSheet()->Cell(row - 1, column - 1), value);
}

void F1Workbook::SetNumbersRow(int row, WholeNumbersRow numbers) {
  // Every whole number of 32 bits can wait: the row fits where its last place does.
  if (numbers.Size() == 0 || PendingNumbers::Fits(row - 1, static_cast<int>(numbers.Size()) - 1, 0))
    return pending_[static_cast<size_t>(sheet_ - 1)].PutRow(row - 1, std::move(numbers));
  // The row reaches past the limits, but part of it may still wait, so SetNumberRC decides for
  // each place: of 16385 numbers in a valid row the first 16384 wait and the last becomes a cell.
  for (size_t column = 0; column < numbers.Size(); ++column)
    if (numbers.Held(column)) SetNumberRC(row, static_cast<int>(column) + 1, numbers.Value(column));
}

const platform::SheetCell* F1Workbook::CellSRC(int sheet, int row, int column) const {
  const platform::Sheet* found = SheetAt(sheet);
  if (!found || row < 1 || column < 1) return nullptr;
  // Settling comes before Find, or a waiting number would be missed and the older content
  // returned.
  Settle(sheet, row, column);
  return found->Find(row - 1, column - 1);
}

std::string F1Workbook::TextSRC(int sheet, int row, int column) const {
  const platform::SheetCell* cell = CellSRC(sheet, row, column);
  return cell ? cell->text : std::string();
}

double F1Workbook::NumberSRC(int sheet, int row, int column) const {
  const platform::SheetCell* cell = CellSRC(sheet, row, column);
  return cell && cell->number ? cell->value : 0;
}

platform::CellFormat F1Workbook::SelectionFormat() const {
  const CellBlock& block = View().selection;
  const platform::SheetCell* cell = CellSRC(sheet_, block.firstRow, block.firstColumn);
  return cell ? cell->format : platform::CellFormat{};
}

void F1Workbook::SetSelectionFormat(const platform::CellFormat& format) {
  const CellBlock block = View().selection;
  platform::Sheet* sheet = CurrentSheet();
  // The selection counts from 1 and the block from 0, hence the subtractions.
  pending_[static_cast<size_t>(sheet_ - 1)].SettleBlock(
      *sheet, {block.firstRow - 1, block.firstColumn - 1, block.lastRow - 1, block.lastColumn - 1});
  // Cell makes the cells that are not there yet, so formatting an empty area adds cells that
  // LastRow and LastCol then count.
  for (int row = block.firstRow; row <= block.lastRow; ++row)
    for (int column = block.firstColumn; column <= block.lastColumn; ++column)
      sheet->Cell(row - 1, column - 1).format = format;
}

platform::Sheet* F1Workbook::CurrentSheet() { return &book_.sheets[static_cast<size_t>(sheet_ - 1)]; }

const platform::Sheet* F1Workbook::SheetAt(int sheet) const {
  return sheet >= 1 && sheet <= NumSheets() ? &book_.sheets[static_cast<size_t>(sheet - 1)] : nullptr;
}

void F1Workbook::Settle(int sheet, int row, int column) const {
  if (sheet >= 1 && sheet <= NumSheets())
    pending_[static_cast<size_t>(sheet - 1)].Settle(book_.sheets[static_cast<size_t>(sheet - 1)], row - 1, column - 1);
}

void F1Workbook::Tell(const std::function<void()>& event) const {
  // Calling an empty std::function throws, and a workbook may have no listener.
  if (event) event();
}

}  // namespace tools::compare

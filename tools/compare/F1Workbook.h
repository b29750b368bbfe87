#pragma once
// F1Workbook: the comparison windows' spreadsheet without a screen: a workbook and,
// per sheet, what the window shows of it (first visible row and column, selection,
// zoom and display flags). Rows, columns and sheets count from 1 here, as the
// comparison's rules count them; the workbook underneath counts from 0.
//
// A text written as a cell's input is taken as typed: one that reads as a number
// becomes a numeric cell. SelChange and TopLeftChanged are told on every change of
// the selection or of the first visible cell, whoever makes it.
//
// Numbers are written by row and column index without a search (PendingNumbers.h):
// a number becomes its cell when the cell is read or changed, or the workbook is
// asked for as a whole; what any reader sees is the same as if it had become the
// cell at once.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/documents/Workbook.h"
#include "tools/compare/PendingNumbers.h"

namespace tools::compare {

// A rectangle of cells, from 1.
struct CellBlock {
  int firstRow = 1, firstColumn = 1, lastRow = 1, lastColumn = 1;
  bool operator==(const CellBlock&) const = default;
};

// "C7" or "C7:D9", "$" allowed before letters and digits; nothing when it is neither.
std::optional<CellBlock> ParseSelection(std::string_view text);
// "C7", or "C7:D9" for more than one cell.
std::string SelectionText(const CellBlock& block);
// The value of a text typed into a cell when it reads as a number ("12", "-3", "1.5").
std::optional<double> TypedNumber(std::string_view text);

class F1Workbook {
 public:
  F1Workbook();

  // Reads an .xlsx workbook (Windows-form path) over the current one; sheet 1 becomes
  // current. False with the reason in `error`.
  bool Read(const std::string& winPath, std::string* error = nullptr);
  bool Write(const std::string& winPath, std::string* error = nullptr) const;
  void SetBook(platform::Workbook book);
  // The whole workbook, every number written made its cell.
  const platform::Workbook& Book() const;

  int NumSheets() const { return static_cast<int>(book_.sheets.size()); }
  int Sheet() const { return sheet_; }
  void SetSheet(int sheet);
  std::string SheetName(int sheet) const;
  // The layout of a sheet, counting from 0 as the workbook does: its merged ranges, the
  // one holding a cell (nullptr for none), a column's width in characters and a row's
  // height in points (below 0 when the sheet leaves it to the application).
  const std::vector<platform::CellRange>& Merges(int sheet) const;
  const platform::CellRange* MergeAt(int sheet, int row, int column) const;
  double ColumnWidth(int sheet, int column) const;
  double RowHeight(int sheet, int row) const;

  // The last row and column holding a cell on the current sheet (0 on an empty one).
  int LastRow() const;
  int LastCol() const;
  int TopRow() const { return View().topRow; }
  int LeftCol() const { return View().leftCol; }
  void SetTopRow(int row);
  void SetLeftCol(int column);
  void SetTopLeft(int row, int column);

  // The selection as it was given ("$C$7" stays so), or as SelectionText makes it.
  const std::string& Selection() const { return View().selectionText; }
  const CellBlock& SelectionBlock() const { return View().selection; }
  // A text ParseSelection does not read is ignored.
  void SetSelection(const std::string& text);
  void SetSelection(int firstRow, int firstColumn, int lastRow, int lastColumn);

  bool ShowSelections() const { return View().showSelections; }
  void SetShowSelections(bool on) { View().showSelections = on; }
  bool ShowZeroValues() const { return View().showZeroValues; }
  void SetShowZeroValues(bool on) { View().showZeroValues = on; }
  bool ShowGridLines() const { return View().showGridLines; }
  void SetShowGridLines(bool on) { View().showGridLines = on; }
  int ViewScale() const { return View().viewScale; }
  void SetViewScale(int percent) { View().viewScale = percent; }

  // The text of a cell of the current sheet ("" when empty).
  std::string TextRC(int row, int column) const { return TextSRC(sheet_, row, column); }
  // Writes a cell's input as typed: a number's text makes a numeric cell, "" empties
  // the cell; the format stays.
  void SetTextRC(int row, int column, const std::string& text);
  double NumberRC(int row, int column) const { return NumberSRC(sheet_, row, column); }
  void SetNumberRC(int row, int column, double value);
  // A row's whole numbers at once, one place per column from column 1 (a place not
  // held leaves its cell as it is): as SetNumberRC of each.
  void SetNumbersRow(int row, WholeNumbersRow numbers);
  std::string TextSRC(int sheet, int row, int column) const;
  // The number of a numeric cell; 0 for any other.
  double NumberSRC(int sheet, int row, int column) const;
  // The cell as stored, or nothing.
  const platform::SheetCell* CellSRC(int sheet, int row, int column) const;

  // The format of the selection's first cell; applying one formats every selected cell.
  platform::CellFormat SelectionFormat() const;
  void SetSelectionFormat(const platform::CellFormat& format);

  std::function<void()> SelChange;
  std::function<void()> TopLeftChanged;

 private:
  struct SheetView {
    int topRow = 1, leftCol = 1;
    CellBlock selection;
    std::string selectionText = "A1";
    bool showSelections = true, showZeroValues = true, showGridLines = true;
    int viewScale = 100;
  };
  SheetView& View() { return views_[static_cast<size_t>(sheet_ - 1)]; }
  const SheetView& View() const { return views_[static_cast<size_t>(sheet_ - 1)]; }
  platform::Sheet* CurrentSheet();
  const platform::Sheet* SheetAt(int sheet) const;
  // Makes the waiting number of a cell (from 1) its cell.
  void Settle(int sheet, int row, int column) const;
  void Tell(const std::function<void()>& event) const;

  // Reading a cell makes its waiting number the cell, which changes nothing a reader
  // sees; so the workbook and the waiting numbers change under const reading too.
  mutable platform::Workbook book_;
  mutable std::vector<PendingNumbers> pending_;  // one per sheet
  std::vector<SheetView> views_;
  int sheet_ = 1;
};

}  // namespace tools::compare

#pragma once
// TF1Book: the comparison windows' spreadsheet on the screen: the current sheet of an
// F1Workbook in a table view (merged cells spanned, fonts, colours, frame and fill as
// the book holds them, zoomed by the sheet's ViewScale) with the sheet tabs below.
// What the user selects or scrolls goes into the book, and what the program changes
// in the book shows; either way the book tells SelChange and TopLeftChanged, which
// this control passes on. A double click edits the cell (DblClick is told first).

#include <QTabBar>
#include <QTableView>
#include <QWidget>

#include <functional>

#include "tools/compare/F1Workbook.h"

namespace tools::compare {

class F1SheetModel;

class TF1Book : public QWidget {
 public:
  // `book` stays the caller's and outlives the control.
  TF1Book(F1Workbook& book, QWidget* parent = nullptr);
  ~TF1Book() override;

  F1Workbook& Book() { return book_; }
  // Shows the book again after it was read or changed as a whole.
  void Reload();

  std::function<void()> SelChange;
  std::function<void()> TopLeftChanged;
  std::function<void()> DblClick;

  QTableView* View() const { return view_; }
  QTabBar* Tabs() const { return tabs_; }

 private:
  void ShowSheet();
  void ShowSelection();
  void ShowTopLeft();
  void ApplySizes();
  void OnBookSelection();
  void OnBookTopLeft();
  void OnViewSelection();
  void OnViewScroll();

  F1Workbook& book_;
  F1SheetModel* model_;
  QTableView* view_;
  QTabBar* tabs_;
  int shownSheet_ = 0;
  bool following_ = false;
};

}  // namespace tools::compare

#pragma once
// TickGrid: a DataSetGrid with the cell kinds of the programs' list grids: a tick
// column (a Boolean field shown as a check box that a single click toggles), columns
// edited in a drop-down list that takes only its items, columns whose text must match
// a pattern (a picture mask), cell colours chosen by the program, titles that act as
// buttons and one sort image on the sorted column's title. The keyboard never deletes
// a record here.
//
// A grid may keep the ticks itself (UseTicks): its calculated check column `Selected`
// needs no field of the dataset and shows the grid's TickSelection, the ticked records
// as bookmarks in tick order. A click on that column toggles the clicked record, after
// the selection's BeforeTick hook, which may refuse it. In single mode one record at
// most is ticked and a move of the dataset to another record forgets it; rows read
// again (the dataset re-opened) keep no tick. Highlighted rows (the ticked ones, and
// the current one when whole rows are selected) show their tick cell in the button
// face colour and their other cells on kHighlightColour with black text, unless the
// grid's row colouring is turned off.

#include <QColor>
#include <QRegularExpression>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/DataSetGrid.h"
#include "platform/qt/TickSelection.h"

namespace platform {

class TickGrid : public DataSetGrid {
 public:
  explicit TickGrid(QWidget* parent = nullptr);

  // The tick column and what a click on it does (the record is then the active one).
  void SetTickColumn(int column, std::function<void()> toggle);
  int TickColumn() const { return tickColumn_; }
  // An in-cell list of `items` (GBK) that takes nothing else.
  void SetColumnItems(int column, std::vector<std::string> items);
  const std::vector<std::string>* ColumnItems(int column) const;
  // The text a column's editor lets the user type, as a pattern (a picture mask); a
  // text the pattern does not accept whole goes to the model's CheckText.
  void SetColumnPattern(int column, QRegularExpression pattern);
  const QRegularExpression* ColumnPattern(int column) const;
  // The colour of a cell's text from its column and text (GBK); nothing: the default.
  std::function<std::optional<QColor>(int column, const std::string& text)> CellColor;
  // A click on a column's title.
  std::function<void(int column)> OnTitleClick;
  // The column whose title shows the sort image (-1: none).
  void SetSortColumn(int column);

  // Red 0xD8, green 0xEF, blue 0xEE: the brush of a highlighted row's cells.
  static const QColor kHighlightColour;

  // The grid keeps the ticks of `column` itself, in `mode`; needs the model set.
  TickSelection& UseTicks(int column, TickSelection::Mode mode);
  // The grid's own ticks; nullptr unless UseTicks was called.
  TickSelection* Ticks() const { return ticks_.get(); }
  // Multi mode: every record ticked, in list order (the hook asked for each).
  void SelectAll();
  void UnselectAll();
  // Whether the record shown at `row` is ticked (the grid's own ticks).
  bool RowTicked(int row) const;
  // Whether the row is painted as highlighted (the grid's own ticks only).
  bool RowHighlighted(int row) const;
  // Off: the grid's own ticks paint no colours, neither the tick cells nor the rows.
  void SetRowColouring(bool on) { rowColouring_ = on; }
  bool RowColouring() const { return rowColouring_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void DataSetMoved() override;

 private:
  int tickColumn_ = -1;
  bool rowColouring_ = true;
  std::function<void()> toggle_;
  std::unique_ptr<TickSelection> ticks_;
  TBookmark shownRecord_;  // the active record at the last move, to tell a move
  std::map<int, std::vector<std::string>> items_;
  std::map<int, QRegularExpression> patterns_;
};

// The pattern of the picture mask "######[##]": six digits, then two optional ones.
QRegularExpression SixOrEightDigits();

}  // namespace platform

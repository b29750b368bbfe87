#pragma once
// TickGrid: a DataSetGrid with the cell kinds of the programs' list grids: a tick
// column (a Boolean field shown as a check box that a single click toggles), columns
// edited in a drop-down list that takes only its items, columns whose text must match
// a pattern (a picture mask), cell colours chosen by the program, titles that act as
// buttons and one sort image on the sorted column's title. The keyboard never deletes
// a record here.

#include <QColor>
#include <QRegularExpression>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/DataSetGrid.h"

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
  // The whole text a column accepts, as a pattern (a picture mask).
  void SetColumnPattern(int column, QRegularExpression pattern);
  const QRegularExpression* ColumnPattern(int column) const;
  // The colour of a cell's text from its column and text (GBK); nothing: the default.
  std::function<std::optional<QColor>(int column, const std::string& text)> CellColor;
  // A click on a column's title.
  std::function<void(int column)> OnTitleClick;
  // The column whose title shows the sort image (-1: none).
  void SetSortColumn(int column);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int tickColumn_ = -1;
  std::function<void()> toggle_;
  std::map<int, std::vector<std::string>> items_;
  std::map<int, QRegularExpression> patterns_;
};

// The pattern of the picture mask "######[##]": six digits, then two optional ones.
QRegularExpression SixOrEightDigits();

}  // namespace platform

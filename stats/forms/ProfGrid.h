#pragma once
// ProfGrid: the entry form's visible spreadsheet grid: no header rows or columns,
// columns 50 and rows 24 pixels by default, multi-line cells with word wrap, range
// selection, a typed character starts editing and replaces the cell, Delete clears
// the selected cells. Cell texts are GBK; the grid moves them to and from a TextGrid.

#include <QTableWidget>
#include <functional>
#include <string>
#include <vector>

#include "stats/TextGrid.h"

namespace stats {

class ProfGrid : public QTableWidget {
 public:
  explicit ProfGrid(QWidget* parent = nullptr);

  std::string CellText(int column, int row) const;
  void SetCellText(int column, int row, const std::string& text);
  // The grid takes the dimensions and every cell of `grid`.
  void LoadFrom(const TextGrid& grid);
  // Every cell text into `grid`, which takes the grid's dimensions (a cell being
  // edited is committed first).
  void SaveTo(TextGrid& grid);
  void SetColumnWidths(const std::vector<int>& widths);
  // The selected range (left, top, right, bottom); the current cell when none.
  QRect SelectedRange() const;
  void ClearSelectedCells();
  // Commits a cell being edited, so that reading the cells sees what was typed.
  void CommitEdit();
  bool ReadOnly() const { return editTriggers() == NoEditTriggers; }
  void SetReadOnly(bool readOnly);
  // The first visible column and row.
  int LeftCol() const;
  int TopRow() const;

  // Enter or Tab that closed a cell editor (Qt::Key_Return, Key_Tab, Key_Backtab),
  // after the edit was committed: the form moves or computes as for a key on the grid.
  std::function<void(int key)> OnEditorKey;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
};

}  // namespace stats

#pragma once
// ProfGrid: the entry form's visible spreadsheet grid: no header rows or columns,
// columns 50 and rows 24 pixels by default, multi-line cells with word wrap, range
// selection, a typed character starts editing and replaces the cell, Delete clears
// the selected cells. Cell texts are GBK; the grid moves them to and from a TextGrid.
//
// The grid owns its open editor: CommitEdit is the one place where a typed text
// reaches its cell, before any move, save, close or question. A key that ends an edit
// (Enter, Tab, Shift+Tab) commits the text once and then reaches the grid as a key on
// the grid, so a form's key handling sees it once, with the cell already holding it.
// A text the grid's owner refuses (RefusalOf) never reaches the cell: a message says
// why, and the key that ended the edit does nothing more.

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
  // Commits a cell being edited and closes its editor, so that reading the cells sees
  // what was typed. False when the typed text was refused (the cell keeps its text and
  // the message has been shown).
  bool CommitEdit();
  bool ReadOnly() const { return editTriggers() == NoEditTriggers; }
  void SetReadOnly(bool readOnly);
  // The first visible column and row.
  int LeftCol() const;
  int TopRow() const;

  // Why a text typed into a cell of `column` cannot be taken (the message shown), or
  // empty to take it. Unset: every text is taken.
  std::function<std::string(int column, const std::string& text)> RefusalOf;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

 private:
  friend class ProfGridDelegate;
  // Enter, Tab or Shift+Tab typed in the open editor: the text is committed, then the
  // key goes to the grid as if typed on it.
  void EditorKey(const QKeyEvent& key);
  // The refusal the last commit noted, shown; false when there was one.
  bool ShowRefusal();

  std::string refusal_;
  bool committing_ = false;
};

}  // namespace stats

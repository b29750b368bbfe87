#include "stats/forms/ProfGrid.h"

#include <QHeaderView>
#include <QKeyEvent>

#include "platform/qt/QtText.h"

namespace stats {

ProfGrid::ProfGrid(QWidget* parent) : QTableWidget(parent) {
  horizontalHeader()->hide();
  verticalHeader()->hide();
  horizontalHeader()->setDefaultSectionSize(50);
  verticalHeader()->setDefaultSectionSize(24);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setWordWrap(true);
  // The layout sizes the grid to its columns and rows exactly.
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(ExtendedSelection);
  SetReadOnly(false);
}

std::string ProfGrid::CellText(int column, int row) const {
  const QTableWidgetItem* cell = item(row, column);
  return cell ? platform::ToGbk(cell->text()) : std::string();
}

void ProfGrid::SetCellText(int column, int row, const std::string& text) {
  QTableWidgetItem* cell = item(row, column);
  if (!cell) setItem(row, column, cell = new QTableWidgetItem);
  cell->setText(platform::ToQString(text));
}

void ProfGrid::LoadFrom(const TextGrid& grid) {
  setColumnCount(grid.ColCount());
  setRowCount(grid.RowCount());
  for (int r = 0; r < grid.RowCount(); ++r)
    for (int c = 0; c < grid.ColCount(); ++c) SetCellText(c, r, grid.Cells(c, r));
}

void ProfGrid::SaveTo(TextGrid& grid) {
  CommitEdit();
  grid.Resize(columnCount(), rowCount());
  for (int r = 0; r < rowCount(); ++r)
    for (int c = 0; c < columnCount(); ++c) grid.Cells(c, r) = CellText(c, r);
}

void ProfGrid::SetColumnWidths(const std::vector<int>& widths) {
  for (int c = 0; c < columnCount() && c < static_cast<int>(widths.size()); ++c) setColumnWidth(c, widths[c]);
}

QRect ProfGrid::SelectedRange() const {
  const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
  if (ranges.isEmpty()) return QRect(QPoint(currentColumn(), currentRow()), QPoint(currentColumn(), currentRow()));
  const QTableWidgetSelectionRange& range = ranges.front();
  return QRect(QPoint(range.leftColumn(), range.topRow()), QPoint(range.rightColumn(), range.bottomRow()));
}

void ProfGrid::ClearSelectedCells() {
  const QRect range = SelectedRange();
  for (int r = range.top(); r <= range.bottom(); ++r)
    for (int c = range.left(); c <= range.right(); ++c) SetCellText(c, r, {});
}

void ProfGrid::CommitEdit() {
  if (state() != EditingState) return;
  // Leaving the cell commits and closes its editor; the cell is current again after.
  const QModelIndex index = currentIndex();
  setCurrentIndex(QModelIndex());
  setCurrentIndex(index);
}

void ProfGrid::SetReadOnly(bool readOnly) {
  setEditTriggers(readOnly ? NoEditTriggers : (DoubleClicked | AnyKeyPressed | EditKeyPressed));
}

int ProfGrid::LeftCol() const { return std::max(columnAt(0), 0); }
int ProfGrid::TopRow() const { return std::max(rowAt(0), 0); }

void ProfGrid::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete && !ReadOnly()) {
    ClearSelectedCells();
    return;
  }
  QTableWidget::keyPressEvent(event);
}

}  // namespace stats

namespace stats {

void ProfGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
  if (!OnEditorKey) return;
  if (hint == QAbstractItemDelegate::SubmitModelCache) OnEditorKey(Qt::Key_Return);
  else if (hint == QAbstractItemDelegate::EditNextItem) OnEditorKey(Qt::Key_Tab);
  else if (hint == QAbstractItemDelegate::EditPreviousItem) OnEditorKey(Qt::Key_Backtab);
}

}  // namespace stats

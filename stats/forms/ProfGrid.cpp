/*
 * A table of GBK texts whose edits reach the cells along two paths. CommitEdit writes and closes
 * the open editor on request, and Qt's own commit does so when the editor loses the focus. Both
 * pass through the delegate's setModelData, which asks RefusalOf and notes a refusal in refusal_.
 * The message waits until the editor is closed and comes from CommitEdit or closeEditor, with
 * committing_ keeping it to one of them. Call CommitEdit before reading cells, as SaveTo does.
 */
#include "stats/forms/ProfGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include "platform/dialogs/DialogService.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"

namespace stats {

// The grid's editors: the keys that end an edit go through the grid's one commit, and
// a text the grid's owner refuses is not written into the cell.
class ProfGridDelegate : public QStyledItemDelegate {
 public:
  explicit ProfGridDelegate(ProfGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    if (const auto* line = qobject_cast<const QLineEdit*>(editor); line && grid_->RefusalOf) {
      std::string refusal = grid_->RefusalOf(index.column(), platform::ToGbk(line->text()));
      if (!refusal.empty()) {
        // Returning without the base call leaves the cell as it was. The refusal is only noted
        // here, since the editor is still open; ShowRefusal reports it after the close.
        grid_->refusal_ = std::move(refusal);
        return;
      }
    }
    QStyledItemDelegate::setModelData(editor, model, index);
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<const QKeyEvent*>(event);
      switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
          // The base filter would commit on these keys by itself, and Tab would also open the next
          // cell. Consuming them leaves one commit and one key sent on. Escape still goes to the
          // base, which closes without committing.
          grid_->EditorKey(*key);
          return true;
        default:
          break;
      }
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }

 private:
  ProfGrid* grid_;
};

ProfGrid::ProfGrid(QWidget* parent) : QTableWidget(parent) {
  setItemDelegate(new ProfGridDelegate(this));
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
  // A refused edit does not stop the save: the cell's earlier text is what goes into `grid`.
  CommitEdit();
  grid.Resize(columnCount(), rowCount());
  for (int r = 0; r < rowCount(); ++r)
    for (int c = 0; c < columnCount(); ++c) grid.Cells(c, r) = CellText(c, r);
}

void ProfGrid::SetColumnWidths(const std::vector<int>& widths) {
  // Surplus widths are ignored and columns without one keep theirs: three widths on five columns
  // set columns 0 to 2.
  for (int c = 0; c < columnCount() && c < static_cast<int>(widths.size()); ++c) setColumnWidth(c, widths[c]);
}

QRect ProfGrid::SelectedRange() const {
  const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
  // Both corners are inclusive, so a single cell gives left equal to right, and columns 2 to 4
  // give left 2 and right 4.
  if (ranges.isEmpty()) return QRect(QPoint(currentColumn(), currentRow()), QPoint(currentColumn(), currentRow()));
  const QTableWidgetSelectionRange& range = ranges.front();
  return QRect(QPoint(range.leftColumn(), range.topRow()), QPoint(range.rightColumn(), range.bottomRow()));
}

void ProfGrid::ClearSelectedCells() {
  const QRect range = SelectedRange();
  // Cells without the editable flag keep their text; a position that has no item yet gets an empty
  // one.
  for (int r = range.top(); r <= range.bottom(); ++r)
    for (int c = range.left(); c <= range.right(); ++c)
      if (const QTableWidgetItem* cell = item(r, c); !cell || (cell->flags() & Qt::ItemIsEditable)) SetCellText(c, r, {});
}

bool ProfGrid::CommitEdit() {
  QWidget* editor = indexWidget(currentIndex());
  // No open editor counts as success. So does a call arriving during a commit, which would
  // otherwise commit the same editor again.
  if (!editor || committing_) return true;
  committing_ = true;
  refusal_.clear();
  commitData(editor);
  closeEditor(editor, QAbstractItemDelegate::NoHint);
  committing_ = false;
  return ShowRefusal();
}

void ProfGrid::EditorKey(const QKeyEvent& key) {
  // The event for the grid is built before the commit closes the editor in which the key was
  // typed.
  QKeyEvent onGrid(key.type(), key.key(), key.modifiers(), key.text());
  if (CommitEdit()) QApplication::sendEvent(this, &onGrid);
}

bool ProfGrid::ShowRefusal() {
  if (refusal_.empty()) return true;
  // The member is emptied before the message opens, so an editor closing meanwhile does not report
  // the same refusal again.
  const std::string refusal = std::move(refusal_);
  refusal_.clear();
  static const std::string caption = platform::Gbk("系统提示");
  platform::Dialogs().MessageBox(refusal, caption, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
  return false;
}

// The view's own commits (the editor losing the focus, another cell made current)
// end here too: the editor closes without the view's own move, and a refused text is
// reported.
void ProfGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint) {
  QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
  // During CommitEdit the report is left to CommitEdit, which returns its result.
  if (!committing_) ShowRefusal();
}

void ProfGrid::SetReadOnly(bool readOnly) {
  setEditTriggers(readOnly ? NoEditTriggers : (DoubleClicked | AnyKeyPressed | EditKeyPressed));
}

// columnAt gives -1 when no column lies at the left edge, as in an empty grid; that becomes 0.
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

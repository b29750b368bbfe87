/*
 * Keeps the view's current cell and the dataset's active record on the same row, in both
 * directions. A cell chosen in the view reaches the dataset through currentChanged, and a move of
 * the dataset comes back through the model's callback to FollowDataSet. The following_ flag stops
 * the second path from setting off the first. Steps that may raise an error run in Guarded, which
 * reports it and then puts the view back on the active record. Open editors are handed over before
 * such steps, and the model's refusal mark tells whether the text was taken.
 */
#include "platform/qt/DataSetGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include <exception>

#include "platform/dataset/TDataSet.h"
#include "platform/errors/ApplicationException.h"

namespace platform {

namespace {

// Edits a masked column in a password box, so that typed text never shows either.
class GridDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    const auto* model = dynamic_cast<const DataSetModel*>(index.model());
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && model && model->IsMasked(index.column()))
      line->setEchoMode(QLineEdit::Password);
    return editor;
  }
};

}  // namespace

DataSetGrid::DataSetGrid(QWidget* parent) : QTableView(parent) {
  setItemDelegate(new GridDelegate(this));
  setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                  QAbstractItemView::EditKeyPressed);
  setSelectionMode(QAbstractItemView::SingleSelection);
  verticalHeader()->hide();
}

DataSetGrid::~DataSetGrid() {
  if (model_) {
    // The callbacks hold this grid's address and the model may live longer, so they must be
    // cleared before the grid goes.
    model_->OnCurrentRowChanged = nullptr;
    model_->OnCommitEditor = nullptr;
  }
}

void DataSetGrid::SetDataSetModel(DataSetModel* model) {
  if (model_) {
    model_->OnCurrentRowChanged = nullptr;
    model_->OnCommitEditor = nullptr;
    // The model may outlive this view's use of it: its later resets are not ours.
    disconnect(model_, nullptr, this, nullptr);
  }
  model_ = model;
  setModel(model);
  if (!model_) return;
  model_->OnCurrentRowChanged = [this](int row) {
    FollowDataSet(row);
    DataSetMoved();
  };
  model_->OnCommitEditor = [this] { CommitOpenEditor(); };
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { ApplyColumnWidths(); });
  // The model was filled before the connection above, so its widths have to be applied once by
  // hand.
  ApplyColumnWidths();
  FollowDataSet(model_->CurrentRow());
}

void DataSetGrid::ApplyColumnWidths() {
  const auto& columns = model_->Columns();
  for (int i = 0; i < static_cast<int>(columns.size()); ++i)
    if (columns[i].width > 0) setColumnWidth(i, columns[i].width);
}

void DataSetGrid::FollowDataSet(int row) {
  if (!model_ || !selectionModel()) return;
  const int column = currentIndex().isValid() ? currentIndex().column() : 0;
  const QModelIndex target = row >= 0 ? model_->index(row, column) : QModelIndex();
  // Nothing to do when the cell is already right. A negative row gives an invalid target, which
  // clears the current cell.
  if (target == currentIndex()) return;
  following_ = true;
  selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
  following_ = false;
}

template <typename Step>
void DataSetGrid::Guarded(Step step) {
  try {
    step();
  } catch (...) {
    HandleApplicationException(std::current_exception());
  }
  // Runs after success and failure alike. If a move was refused, the view has already gone ahead
  // and is brought back here.
  if (model_) FollowDataSet(model_->CurrentRow());
}

void DataSetGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  // The base class commits an open editor into the record that is still active.
  const bool committed = previous.isValid() && indexWidget(previous);
  // Clears an older refusal, so that the check below sees only one raised by this change of cell.
  if (model_) model_->TakeRefusedEdit();
  QTableView::currentChanged(current, previous);
  // A change within the same row needs no move of the dataset, nor does one that FollowDataSet
  // made itself.
  if (following_ || !model_ || !current.isValid() || current.row() == model_->CurrentRow()) return;
  // The text was refused, so the dataset must not move: moving would post the record without it.
  if (committed && model_->TakeRefusedEdit()) {
    FollowDataSet(model_->CurrentRow());
    return;
  }
  Guarded([&] { model_->MoveToRow(current.row()); });
}

void DataSetGrid::NextRow() {
  TDataSet* dataSet = model_->DataSet();
  if (!dataSet) return;
  const bool lastRow = model_->CurrentRow() == model_->rowCount() - 1;
  if (dataSet->State() == dsInsert && model_->EditingUnchanged()) {
    // An untouched new record: on the last row it stays, elsewhere it is dropped.
    if (lastRow) return;
    model_->CancelEdit();
  } else {
    dataSet->MoveBy(1);
  }
  // With 3 rows and the current row 2, MoveBy(1) finds no further record, Eof is set and 2 == 3 -
  // 1, so a record is appended.
  if (dataSet->Eof() && model_->CurrentRow() == model_->rowCount() - 1 && !model_->ReadOnly() &&
      dataSet->CanModify() && model_->DataSource()->AutoEdit) {
    model_->AppendRecord();
    StartNewRow();
  }
}

void DataSetGrid::InsertRow() {
  if (!model_) return;
  Guarded([this] {
    model_->InsertRecord();
    StartNewRow();
  });
}

void DataSetGrid::StartNewRow() {
  TDataSet* dataSet = model_->DataSet();
  const int row = model_->CurrentRow();
  if (!dataSet || dataSet->State() != dsInsert || row < 0) return;
  for (int column = 0; column < model_->columnCount(); ++column)
    if (model_->flags(model_->index(row, column)) & Qt::ItemIsEditable) {
      following_ = true;
      selectionModel()->setCurrentIndex(model_->index(row, column), QItemSelectionModel::ClearAndSelect);
      following_ = false;
      return;
    }
}

void DataSetGrid::CommitOpenEditor() {
  // Handing over the text can lead back here through the model's callback, and the flag ends that
  // second call.
  if (committing_ || !model_) return;
  QWidget* editor = indexWidget(currentIndex());
  if (!editor) return;
  committing_ = true;
  // On another row the text would land in the wrong record, so the editor is closed without
  // handing it over.
  if (currentIndex().row() == model_->CurrentRow()) commitData(editor);
  closeEditor(editor, QAbstractItemDelegate::NoHint);
  committing_ = false;
}

// The message of a refused text takes the focus from the editor, whose delegate would
// hand the same text over again and close the editor under the running hand-over.
void DataSetGrid::commitData(QWidget* editor) {
  if (model_ && model_->TellingRefusal()) return;
  QTableView::commitData(editor);
}

void DataSetGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  if (model_ && model_->TellingRefusal()) return;
  QTableView::closeEditor(editor, hint);
}

bool DataSetGrid::SettleEdits() {
  // Reporting a failed post can move the focus and call this again. The nested call returns false,
  // and the flag is cleared on each way out.
  if (!model_ || settling_) return false;
  settling_ = true;
  struct EndSettling {
    bool& flag;
    ~EndSettling() { flag = false; }
  } end{settling_};
  model_->TakeRefusedEdit();
  CommitOpenEditor();
  if (model_->TakeRefusedEdit()) return false;
  if (!model_->Editing()) return true;
  // The same input was refused before, so the user is not shown the same message again.
  if (refusedInput_ == model_->InputGeneration()) return false;
  Guarded([this] { model_->PostEdit(); });
  if (!model_->Editing()) return true;
  // Read after the failed post, so a change made during the post does not pass for new typing.
  refusedInput_ = model_->InputGeneration();
  return false;
}

void DataSetGrid::SetPostOnLeave(bool on) {
  disconnect(leaveWatch_);
  if (on)
    leaveWatch_ = connect(qApp, &QApplication::focusChanged, this,
                          [this](QWidget* old, QWidget* now) { FocusMoved(old, now); });
}

bool DataSetGrid::Inside(const QWidget* widget) const { return widget && (widget == this || isAncestorOf(widget)); }

// Another window taking the focus (a question, a list, another program) is no leave:
// the input stays where it is until the user moves on inside this window.
void DataSetGrid::FocusMoved(QWidget* old, QWidget* now) {
  if (Inside(now) && !Inside(old)) refusedInput_ = -1;  // back in the grid: a new try
  // Only a move from inside the grid to a widget outside it in the same window goes on. A null
  // widget means that no widget of this program has the focus.
  if (!Inside(old) || !now || Inside(now) || now->window() != window()) return;
  SettleEdits();
}

void DataSetGrid::PriorRow() {
  TDataSet* dataSet = model_->DataSet();
  if (!dataSet) return;
  // Only an untouched new record on the last row is dropped; elsewhere MoveBy leaves the record.
  if (dataSet->State() == dsInsert && model_->EditingUnchanged() &&
      model_->CurrentRow() == model_->rowCount() - 1)
    model_->CancelEdit();
  else
    dataSet->MoveBy(-1);
}

void DataSetGrid::keyPressEvent(QKeyEvent* event) {
  if (!model_) return QTableView::keyPressEvent(event);
  // The keypad's arrows carry an extra modifier, which would otherwise keep them from counting as
  // plain keys.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  const bool plain = modifiers == Qt::NoModifier;
  if (!((plain && (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_Insert || key == Qt::Key_Escape)) ||
        (modifiers == Qt::ControlModifier && key == Qt::Key_Delete)))
    return QTableView::keyPressEvent(event);
  event->accept();
  // A typed text still in an editor belongs to the record being left; a refused one
  // keeps the grid where it is.
  if (QWidget* editor = indexWidget(currentIndex())) {
    model_->TakeRefusedEdit();
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    // Esc goes on even after a refusal, since CancelEdit then drops the whole edit.
    if (model_->TakeRefusedEdit() && key != Qt::Key_Escape) return;
  }
  switch (key) {
    case Qt::Key_Down: Guarded([this] { NextRow(); }); break;
    case Qt::Key_Up: Guarded([this] { PriorRow(); }); break;
    case Qt::Key_Insert: InsertRow(); break;
    case Qt::Key_Escape: Guarded([this] { model_->CancelEdit(); }); break;
    default: Guarded([this] { model_->DeleteCurrentRecord(); }); break;
  }
}

}  // namespace platform

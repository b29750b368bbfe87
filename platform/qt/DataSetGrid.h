#pragma once
// DataSetGrid: the table view of a DataSetModel with the keyboard of a data-aware
// grid. Its current row is the dataset's active record: choosing another row moves the
// dataset (which posts the record being edited), and the dataset's own moves move the
// current row. Keys: Down moves to the next record and, past the last one, appends a
// record (an appended record left untouched is not posted: Down stays, Up drops it);
// Insert inserts a record before the current one; Ctrl+Delete deletes the current
// record after the model's confirmation; Esc drops an open editor's text and cancels
// the edit. A new record starts in the first column that can be edited. A text the
// model refuses keeps the grid on its record. A masked column edits in a password box.
// An open editor's text goes into its record before the dataset posts or moves, also
// when a button outside the grid moves it.
//
// SettleEdits is the one way a program settles a grid's input before it moves on,
// closes or asks: the open editor's text goes into the record once, and the record
// being edited is posted. A grid may post so whenever the focus leaves it for another
// widget of its window (PostOnLeave); a question or list window taking the focus is no
// leave. A post refused by its checks is not asked again for the same input until the
// user types into the grid, another record is edited, or the user comes back to it.
// Errors of these steps are reported as the application reports any error, and the
// current row returns to the dataset's active record.

#include <QPointer>
#include <QTableView>

#include "platform/qt/DataSetModel.h"

namespace platform {

class DataSetGrid : public QTableView {
 public:
  explicit DataSetGrid(QWidget* parent = nullptr);
  ~DataSetGrid() override;

  DataSetModel* Model() const { return model_; }
  // Shows `model` (kept by the caller) and applies its column widths.
  void SetDataSetModel(DataSetModel* model);
  // A new record before the current one, as the Insert key makes it (for a navigator's
  // insert button).
  void InsertRow();
  // Commits the open editor and posts the record being edited. False when the record
  // stays in editing: its text was refused, its post was refused or failed (reported
  // as any error), or the same input was refused before and nothing was typed since.
  bool SettleEdits();
  // Whether the focus leaving the grid for another widget of its window settles it.
  void SetPostOnLeave(bool on);

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void keyPressEvent(QKeyEvent* event) override;
  void commitData(QWidget* editor) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  // The dataset's active record may be another one now (it moved, or the rows were
  // read again); the view follows it already.
  virtual void DataSetMoved() {}

 private:
  // Puts the view's current cell on `row`, keeping the column.
  void FollowDataSet(int row);
  void ApplyColumnWidths();
  void NextRow();
  void PriorRow();
  // Puts the current cell of a new record in the first editable column.
  void StartNewRow();
  // Hands an open editor's text to the dataset's active record and closes the editor;
  // an editor standing on another row is closed without it.
  void CommitOpenEditor();
  // Runs a step that moves the dataset; an error is reported and the view follows the
  // dataset wherever the step left it.
  template <typename Step>
  void Guarded(Step step);

  void FocusMoved(QWidget* old, QWidget* now);
  bool Inside(const QWidget* widget) const;

  QPointer<DataSetModel> model_;
  bool following_ = false;
  bool committing_ = false;
  bool settling_ = false;
  int refusedInput_ = -1;  // the input generation whose post was refused
  QMetaObject::Connection leaveWatch_;
};

}  // namespace platform

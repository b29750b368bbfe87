#pragma once
// DataSetModel: the item model through which a grid shows a dataset, working the way a
// data-aware grid does. It follows the dataset through a data link on a data source
// and asks the dataset to keep all its records in the record-buffer ring, so row r of
// the model is the link's buffered record r and the dataset's active record is the
// model's current row: moving one moves the other. Editing a cell puts the dataset
// into edit state and sets the field's text; the record is posted when the dataset
// leaves it (it posts before it scrolls) and cancelled by CancelEdit or a reverted
// editor. Rows are appended or inserted by the dataset and deleted after the
// platform's confirmation through the dialog service.
//
// The ring has a limit (TDataSet::kMaxBufferCount): a dataset with more records shows
// as a window of records around the active one, which moves with the dataset, as a
// grid's rows do.
//
// Texts are GBK in the dataset and become QStrings only here. A masked field (a
// password column) shows "******" for any value and hands its editor an empty text.
// A typed text longer than its text field holds is refused with a message naming the
// field and its width, never cut; so is one the program's check refuses, with its
// message. A refused text is never dropped without a word.

#include <QAbstractTableModel>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TDataSource.h"

namespace platform {

class TField;

class DataSetModel : public QAbstractTableModel {
 public:
  // One grid column: the field it shows, its title (empty: the field's display
  // label), its width in pixels (0: the view's default) and whether it refuses edits.
  struct Column {
    std::string fieldName;
    std::string title;
    int width = 0;
    bool readOnly = false;
  };

  explicit DataSetModel(QObject* parent = nullptr);
  ~DataSetModel() override;

  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const;

  // The columns in order; none given: every field of the open dataset, in field order.
  void SetColumns(std::vector<Column> columns);
  // The columns shown now (the given ones, or one per field of the open dataset).
  const std::vector<Column>& Columns() const { return shown_; }
  // The field of a column; nullptr when the dataset is closed or has no such field.
  TField* FieldOf(int column) const;
  void SetMasked(const std::string& fieldName, bool masked);
  bool IsMasked(int column) const;
  // A read-only model refuses every edit, append and deletion.
  bool ReadOnly() const;
  void SetReadOnly(bool readOnly);

  // The row of the dataset's active record; -1 when the dataset is closed or empty.
  int CurrentRow() const;
  // The bookmark of the record shown at `row`; empty when there is none.
  TBookmark RowBookmark(int row) const;
  // Makes the record at `row` the dataset's active one; a record being edited is posted
  // first (or cancelled when nothing in it changed). Raises what the dataset raises.
  void MoveToRow(int row);
  // A new record after the last one (Append) or before the active one (Insert); nothing
  // when the model is read-only or the dataset cannot be modified.
  void AppendRecord();
  void InsertRecord();
  // Asks "Delete record?" (OK / Cancel) and deletes the active record on OK. False
  // when there is nothing to delete, the model is read-only or the answer was Cancel.
  bool DeleteCurrentRecord();
  // Abandons the edit or insertion in progress.
  void CancelEdit();
  // True while the dataset edits or inserts a record in which nothing changed yet.
  bool EditingUnchanged() const;
  // True while the dataset edits or inserts a record.
  bool Editing() const;
  // Posts the record being edited, as the dataset's Post does; raises what it raises.
  void PostEdit();
  // Changes whenever a typed text is taken or the dataset starts or ends editing a
  // record: tells whether there is new input since.
  int InputGeneration() const { return inputGeneration_; }

  // Told whenever the dataset's active record shows at another row (or the rows were
  // rebuilt): the view puts its current row there.
  std::function<void(int row)> OnCurrentRowChanged;
  // Told before the dataset posts, cancels or leaves its record, however that was
  // started (a navigator button, the program): the view hands an open editor's text to
  // the record first, so that it is neither lost nor written later into whatever
  // record then shows in the editor's row.
  std::function<void()> OnCommitEditor;
  // Checks a typed text (GBK) before it goes into the column's field: an answer that is
  // not empty refuses the text and is shown as the message.
  std::function<std::string(int column, const std::string& text)> CheckText;
  // Whether the last typed text was refused (too long for its field, or by CheckText);
  // asking clears it.
  bool TakeRefusedEdit();
  // True while the message of a refused text is up: the editor that lost the focus to
  // it is neither handed over again nor closed under the refusal.
  bool TellingRefusal() const { return tellingRefusal_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Writes a typed text into the field of the record at the index's row; an error
  // (a text the field cannot take) is reported and the value is refused.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  // A view reverts an editor (Esc): the dataset's edit is cancelled.
  void revert() override;

 private:
  class Link;
  friend class Link;

  // Link notifications.
  void Rebuild();
  void RowsChanged();
  void RowsScrolled(int distance);
  void RecordChanged();
  void CommitEditor();
  // Refuses the typed text with `message`.
  bool Refuse(const std::string& message);

  void ResolveColumns();
  void EnsureRingHoldsAllRecords();
  void SyncRowCount();
  void TellCurrentRow();
  bool CanEdit() const;
  std::string CellText(int row, int column, bool forEditing) const;

  std::unique_ptr<Link> link_;
  std::vector<Column> given_;
  std::vector<Column> shown_;
  std::vector<TField*> fields_;
  std::set<std::string> masked_;
  int rowCount_ = 0;
  bool settingData_ = false;  // inside setData: the editor is being handed over already
  bool refusedEdit_ = false;
  bool tellingRefusal_ = false;
  int inputGeneration_ = 0;
};

// The message for a typed text longer than the text field `fieldName` holds (`width`
// bytes), as every grid and edit of the programs tells it (GBK).
std::string TextTooLongMessage(const std::string& fieldName, int width);

}  // namespace platform

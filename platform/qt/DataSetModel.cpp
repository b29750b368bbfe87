/*
 * Presents a dataset's buffered records as a flat Qt table and writes typed cells back. Dataset
 * events arrive through Link and become model resets, row insertions or removals, dataChanged
 * signals, or a request to hand over an open editor. Reads go the other way: data() calls
 * CellText, which points the link at the wanted row just while the field is read. Writes go
 * through setData, which moves the dataset to the row, checks the text and only then starts the
 * edit. shown_ and fields_ run in parallel by column, and rowCount_ changes only between Qt's
 * begin and end calls.
 */
#include "platform/qt/DataSetModel.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/errors/ApplicationException.h"
#include "platform/dialogs/DialogService.h"
#include "platform/text/Gbk.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/FieldKinds.h"
#include "platform/dataset/TField.h"
#include "platform/qt/QtText.h"

namespace platform {

namespace {

// What a masked cell shows for any value: the same few stars, so that neither a
// password nor its length shows.
const QString kMask = QStringLiteral("******");

// Reads one buffered record: the link's active record is set to the row for the
// scope, as a data-aware grid does while it paints its rows.
class RowScope {
 public:
  RowScope(TDataLink& link, int row) : link_(link), saved_(link.ActiveRecord()) { link_.SetActiveRecord(row); }
  // Also runs when a read throws, so the link never stays pointed at a row that was merely being
  // read.
  ~RowScope() { link_.SetActiveRecord(saved_); }
  RowScope(const RowScope&) = delete;
  RowScope& operator=(const RowScope&) = delete;

 private:
  TDataLink& link_;
  int saved_;
};

// A text field holds at most Size() bytes: a longer text would lose its end.
bool FitsTextField(const TField& field, const std::string& text) {
  // Counts GBK bytes, not characters: a Size() of 10 takes five Chinese characters or ten ASCII
  // ones. Fields of other kinds pass here.
  return !dynamic_cast<const TStringField*>(&field) || text.size() <= static_cast<size_t>(field.Size());
}

}  // namespace

std::string TextTooLongMessage(const std::string& fieldName, int width) {
  static const std::string before = Gbk("“"), middle = Gbk("”最多容纳 "), after = Gbk(" 个字节(");
  static const std::string end = Gbk(" 个汉字)，输入的文字过长，未被接受!");
  // A Chinese character takes two bytes in GBK, so a width of 20 is told as 10 characters, and 21
  // also as 10.
  return before + fieldName + middle + std::to_string(width) + after + std::to_string(width / 2) + end;
}

class DataSetModel::Link : public TDataLink {
 public:
  explicit Link(DataSetModel& model) : model_(model) {}

 protected:
  void ActiveChanged() override { model_.Rebuild(); }
  void LayoutChanged() override { model_.Rebuild(); }
  void DataSetChanged() override { model_.RowsChanged(); }
  void DataSetScrolled(int distance) override { model_.RowsScrolled(distance); }
  void RecordChanged(TField*) override { model_.RecordChanged(); }
  // Counts both the start and the end of an edit, so a caller compares generations for equality
  // and reads nothing into the size of the step.
  void EditingChanged() override { ++model_.inputGeneration_; }
  void UpdateData() override { model_.CommitEditor(); }
  void CheckBrowseMode() override { model_.CommitEditor(); }

 private:
  DataSetModel& model_;
};

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent), link_(std::make_unique<Link>(*this)) {}

DataSetModel::~DataSetModel() {
  // Cleared before the link is detached: a notification during detaching would reach
  // TellCurrentRow through Rebuild and call into a view that may be going away.
  OnCurrentRowChanged = nullptr;
  link_->SetDataSource(nullptr);
}

TDataSource* DataSetModel::DataSource() const { return link_->DataSource(); }

void DataSetModel::SetDataSource(TDataSource* source) {
  link_->SetDataSource(source);
  Rebuild();
}

// An inactive link counts as no dataset, so the methods that test this result need no separate
// check for a closed one.
TDataSet* DataSetModel::DataSet() const { return link_->Active() ? link_->DataSet() : nullptr; }

void DataSetModel::SetColumns(std::vector<Column> columns) {
  given_ = std::move(columns);
  Rebuild();
}

TField* DataSetModel::FieldOf(int column) const {
  return column >= 0 && column < static_cast<int>(fields_.size()) ? fields_[column] : nullptr;
}

void DataSetModel::SetMasked(const std::string& fieldName, bool masked) {
  // Masks are kept by upper-cased field name, not by column index, so they hold when the columns
  // are replaced and whatever ASCII case the caller uses.
  if (masked)
    masked_.insert(GbkUpperAscii(fieldName));
  else
    masked_.erase(GbkUpperAscii(fieldName));
  if (rowCount_ > 0 && !shown_.empty())
    emit dataChanged(index(0, 0), index(rowCount_ - 1, static_cast<int>(shown_.size()) - 1));
}

bool DataSetModel::IsMasked(int column) const {
  return column >= 0 && column < static_cast<int>(shown_.size()) &&
         masked_.count(GbkUpperAscii(shown_[column].fieldName)) > 0;
}

bool DataSetModel::ReadOnly() const { return link_->ReadOnly(); }

void DataSetModel::SetReadOnly(bool readOnly) { link_->SetReadOnly(readOnly); }

// --- Rows and the dataset's position ----------------------------------------------------

int DataSetModel::CurrentRow() const {
  TDataSet* dataSet = DataSet();
  if (!dataSet || rowCount_ == 0) return -1;
  // The link's position can run ahead of rowCount_ until SyncRowCount has caught up: active record
  // 5 with 5 known rows gives row 4, still a valid index.
  return std::min(link_->ActiveRecord(), rowCount_ - 1);
}

TBookmark DataSetModel::RowBookmark(int row) const {
  TDataSet* dataSet = DataSet();
  if (!dataSet || row < 0 || row >= rowCount_) return {};
  RowScope at(*link_, row);
  return dataSet->GetBookmark();
}

void DataSetModel::MoveToRow(int row) {
  TDataSet* dataSet = DataSet();
  const int current = CurrentRow();
  if (!dataSet || current < 0 || row < 0 || row >= rowCount_ || row == current) return;
  if (dataSet->State() != dsEdit && dataSet->State() != dsInsert) {
    // With no edit open the distance is reliable: from row 4 to row 7 is MoveBy(3).
    dataSet->MoveBy(row - current);
    return;
  }
  // Posting (or cancelling) reorders the rows: find the chosen record again by its
  // bookmark afterwards, not by its old distance.
  TBookmark target;
  {
    RowScope at(*link_, row);
    target = dataSet->GetBookmark();
  }
  dataSet->CheckBrowseMode();
  if (!target.empty())
    dataSet->GotoBookmark(target);
  else
    dataSet->MoveBy(row - CurrentRow());
}

void DataSetModel::AppendRecord() {
  if (TDataSet* dataSet = DataSet(); dataSet && !ReadOnly() && dataSet->CanModify()) dataSet->Append();
}

void DataSetModel::InsertRecord() {
  if (TDataSet* dataSet = DataSet(); dataSet && !ReadOnly() && dataSet->CanModify()) dataSet->Insert();
}

bool DataSetModel::DeleteCurrentRecord() {
  TDataSet* dataSet = DataSet();
  // Checked before the dialog, so the user is not asked about a deletion that cannot happen.
  if (!dataSet || dataSet->IsEmpty() || ReadOnly() || !dataSet->CanModify()) return false;
  if (Dialogs().MessageBox("Delete record?", "Confirm", MessageButtons::OkCancel, MessageIcon::Question) !=
      MessageAnswer::Ok)
    return false;
  dataSet->Delete();
  return true;
}

void DataSetModel::CancelEdit() {
  if (TDataSet* dataSet = DataSet()) dataSet->Cancel();
}

bool DataSetModel::EditingUnchanged() const {
  TDataSet* dataSet = DataSet();
  return dataSet && (dataSet->State() == dsEdit || dataSet->State() == dsInsert) && !dataSet->Modified();
}

bool DataSetModel::Editing() const {
  TDataSet* dataSet = DataSet();
  return dataSet && (dataSet->State() == dsEdit || dataSet->State() == dsInsert);
}

void DataSetModel::PostEdit() {
  if (Editing()) DataSet()->Post();
}

bool DataSetModel::Refuse(const std::string& message) {
  // The two flags live differently: refusedEdit_ stays set until TakeRefusedEdit collects it,
  // while tellingRefusal_ covers just the time the message is up. Both are set before the dialog
  // opens, because the dialog takes the focus and the view may ask during it.
  refusedEdit_ = true;
  tellingRefusal_ = true;
  struct EndTelling {
    bool& flag;
    ~EndTelling() { flag = false; }
  } end{tellingRefusal_};
  Dialogs().ShowMessage(message);
  return false;
}

bool DataSetModel::TakeRefusedEdit() { return std::exchange(refusedEdit_, false); }

// --- Link notifications --------------------------------------------------------------------

void DataSetModel::CommitEditor() {
  // While setData runs, its own move or edit can make the link ask for the editor's text. Without
  // this test the same text would be handed over again from inside its own handover.
  if (!settingData_ && OnCommitEditor) OnCommitEditor();
}

// The ring is enlarged before the link's records are counted, since the count is limited by the
// buffers. The current row is told after endResetModel, because a reset makes the view drop its
// current index.
void DataSetModel::Rebuild() {
  beginResetModel();
  ResolveColumns();
  if (DataSet()) EnsureRingHoldsAllRecords();
  rowCount_ = DataSet() ? link_->RecordCount() : 0;
  endResetModel();
  TellCurrentRow();
}

void DataSetModel::RowsChanged() {
  EnsureRingHoldsAllRecords();
  // Must come before dataChanged, whose indexes have to lie within the row count the view already
  // knows.
  SyncRowCount();
  if (rowCount_ > 0 && !shown_.empty())
    emit dataChanged(index(0, 0), index(rowCount_ - 1, static_cast<int>(shown_.size()) - 1));
  TellCurrentRow();
}

void DataSetModel::RowsScrolled(int distance) {
  // Within the ring the rows stay put; only a window larger than the ring moves them.
  if (distance != 0 && rowCount_ > 0 && !shown_.empty())
    emit dataChanged(index(0, 0), index(rowCount_ - 1, static_cast<int>(shown_.size()) - 1));
  TellCurrentRow();
}

void DataSetModel::RecordChanged() {
  const int row = CurrentRow();
  // Refreshes the whole row, as the link does not pass on which field changed.
  if (row >= 0 && !shown_.empty()) emit dataChanged(index(row, 0), index(row, static_cast<int>(shown_.size()) - 1));
}

void DataSetModel::ResolveColumns() {
  shown_.clear();
  fields_.clear();
  TDataSet* dataSet = DataSet();
  if (!given_.empty()) {
    shown_ = given_;
    // A name the dataset lacks, or a closed dataset, still gets a null entry, which keeps fields_
    // as long as shown_ and lets the column show its header with empty cells.
    for (const Column& column : shown_) fields_.push_back(dataSet ? dataSet->FindField(column.fieldName) : nullptr);
    return;
  }
  if (!dataSet) return;
  for (int i = 0; i < dataSet->FieldCount(); ++i) {
    TField* field = dataSet->Fields(i);
    shown_.push_back(Column{field->FieldName(), "", 0, false});
    fields_.push_back(field);
  }
}

void DataSetModel::EnsureRingHoldsAllRecords() {
  TDataSet* dataSet = DataSet();
  if (!dataSet) return;
  // One buffer more than there are records: an appended record joins them all (the
  // link stops at the ring's limit).
  const int records = dataSet->RecordCount();
  // A negative count is taken as unknown and asks for the largest ring; 10 records ask for 11
  // buffers.
  const int wanted = records < 0 ? TDataSet::kMaxBufferCount : records + 1;
  // The ring only grows here, so deletions do not shrink it.
  if (wanted > link_->BufferCount()) link_->SetBufferCount(wanted);
}

// Adds or removes rows at the end, wherever the record really went: 5 rows growing to 7 announce
// rows 5 and 6. RowsChanged therefore refreshes all rows afterwards.
void DataSetModel::SyncRowCount() {
  const int count = DataSet() ? link_->RecordCount() : 0;
  if (count > rowCount_) {
    beginInsertRows(QModelIndex(), rowCount_, count - 1);
    rowCount_ = count;
    endInsertRows();
  } else if (count < rowCount_) {
    beginRemoveRows(QModelIndex(), count, rowCount_ - 1);
    rowCount_ = count;
    endRemoveRows();
  }
}

void DataSetModel::TellCurrentRow() {
  if (OnCurrentRowChanged) OnCurrentRowChanged(CurrentRow());
}

// --- Item model ------------------------------------------------------------------------------

int DataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rowCount_; }

int DataSetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

std::string DataSetModel::CellText(int row, int column, bool forEditing) const {
  TField* field = FieldOf(column);
  if (!field || row < 0 || row >= rowCount_) return {};
  RowScope at(*link_, row);
  return forEditing ? field->Text() : field->DisplayText();
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  const bool editing = role == Qt::EditRole;
  // The real text of a masked column never leaves here, not even for editing. An empty value shows
  // as empty rather than as stars.
  if (IsMasked(index.column())) {
    if (editing) return QString();
    return CellText(index.row(), index.column(), false).empty() ? QString() : kMask;
  }
  return ToQString(CellText(index.row(), index.column(), editing));
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= static_cast<int>(shown_.size()))
    return {};
  const Column& column = shown_[section];
  if (!column.title.empty()) return ToQString(column.title);
  TField* field = FieldOf(section);
  // Without a title the field's display name is used, and the bare field name when no field is
  // resolved.
  return ToQString(field ? field->DisplayName() : column.fieldName);
}

bool DataSetModel::CanEdit() const {
  TDataSet* dataSet = DataSet();
  // AutoEdit on the data source governs typing into cells only; AppendRecord and InsertRecord do
  // not ask for it.
  return dataSet && !ReadOnly() && DataSource()->AutoEdit && dataSet->CanModify();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  TField* field = FieldOf(index.column());
  if (field && !shown_[index.column()].readOnly && !field->ReadOnly() && CanEdit()) flags |= Qt::ItemIsEditable;
  return flags;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // An invalid index has no flags and so ends here too.
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  settingData_ = true;
  struct ClearOnExit {
    bool& flag;
    ~ClearOnExit() { flag = false; }
  } clear{settingData_};
  try {
    MoveToRow(index.row());
    // The move can end elsewhere, for instance when posting the previous record reorders the rows;
    // writing on would put the text into the wrong record.
    if (CurrentRow() != index.row()) return false;
    // Looked up after the move, since a rebuild during it would refill fields_.
    TField* field = FieldOf(index.column());
    const std::string text = ToGbk(value.toString());
    // An untouched editor changes nothing; an empty password box keeps the password.
    if (IsMasked(index.column()) ? text.empty() : text == field->Text()) return true;
    if (!FitsTextField(*field, text)) return Refuse(TextTooLongMessage(field->DisplayName(), field->Size()));
    if (const std::string refusal = CheckText ? CheckText(index.column(), text) : std::string(); !refusal.empty())
      return Refuse(refusal);
    // Comes after the checks, so a refused text starts no edit.
    if (!link_->Edit()) return false;
    field->SetText(text);
    ++inputGeneration_;
    return true;
  } catch (...) {
    // Qt calls this from its event handling, which exceptions must not cross; the error is
    // reported and becomes a plain false.
    HandleApplicationException(std::current_exception());
    return false;
  }
}

void DataSetModel::revert() {
  try {
    CancelEdit();
  } catch (...) {
    HandleApplicationException(std::current_exception());
  }
}

}  // namespace platform
